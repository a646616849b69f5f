#include "KelmAmpEngineTestSupport.h"
#include "ReferenceComparison.h"
#include "ReferenceEngine.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

using namespace kelm;
using namespace kelm::enginetest;

// A fixed render at fixed settings through the reference engine (the reference valve models
// and amps with the live pedals, filters, cabinets and output stage) must keep every output
// bit, and the optimised engine must match it. When a deliberate change of the sound is made,
// the expected values are recorded again from the printed hashes.
TEST (KelmAmpEngineGolden, FixedRenderKeepsItsBits)
{
    const struct
    {
        const char* name;
        double rate;
        bool trueStereo;
        bool everything;
        uint64_t expected;
    } cases[] = {
        { "defaults, mono, 48 kHz", 48000.0, false, false, 0x825ed4ea921d36e8ull },
        { "everything on, true stereo, 44.1 kHz", 44100.0, true, true, 0x40f8b6b93391a20eull },
        { "everything on, mono, 96 kHz", 96000.0, false, true, 0xcff5f45f19a3121bull },
    };

    for (const auto& c : cases)
    {
        Params p = c.everything ? everythingOn() : Params {};
        if (c.everything)
        {
            p.gate = -70.0;
            p.hdMic = 3;
            p.mtCabSize = 2;
            p.tremSync = true;
            p.isPlaying = true;
            p.hdPhase = true;
            p.width = 0.7;
        }
        const auto in = guitar (c.rate, 0.4, 0.1);
        auto inR = in;
        for (size_t i = 0; i < inR.size(); ++i)
            inR[i] = 0.5 * in[(i * 7) % in.size()];
        const auto paramsAt = [&p] (size_t pos)
        {
            Params q = p;
            q.ppq = static_cast<double> (pos) / 24000.0;
            return q;
        };
        auto ref = makeEngine<reference::KelmAmpEngine> (c.rate, p, c.trueStereo);
        const auto out = render (*ref, in, &inR, 500, paramsAt);
        const uint64_t h = fnv (out.l, out.r);
        std::printf ("golden %s: 0x%016" PRIx64 "\n", c.name, h);
        EXPECT_EQ (h, c.expected) << c.name;

        auto live = makeEngine (c.rate, p, c.trueStereo);
        const auto optimised = render (*live, in, &inR, 500, paramsAt);
        expectMatches (optimised.l, out.l, std::string (c.name) + ", left");
        expectMatches (optimised.r, out.r, std::string (c.name) + ", right");
    }
}
