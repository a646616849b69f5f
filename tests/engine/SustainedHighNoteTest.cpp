#include "FactoryProgramParams.h"
#include "KelmAmpEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

using namespace kelm;
using namespace kelm::enginetest;

namespace
{
double db (double x) { return 20.0 * std::log10 (x + 1.0e-300); }

struct Setting
{
    const char* name;
    Params params;
};

Params highGain()
{
    Params p;
    p.hdDrive = 10.0;
    p.mtChannel = 1;
    p.mtGain = 10.0;
    p.bsOn = false;
    return p;
}

Params distortionInFront()
{
    Params p;
    p.riotOn = true;
    p.riotDist = 8.0;
    p.hdDrive = 8.0;
    p.mtChannel = 1;
    p.mtGain = 8.0;
    p.mtOverdrive = true;
    return p;
}
} // namespace

// A held high note at high gain drives the preamp grids into grid current on every peak.
// The stages then bias themselves further off (blocking), but the grid is held near the
// cathode on each positive peak, so the valves keep conducting there: the note goes on
// sounding, changed in character, and never fades to silence while it is played.
TEST (SustainedHighNote, BothAmpsKeepSoundingWhileTheNoteIsHeld)
{
    const double rate = 48000.0;
    const double amp = 0.5011872336272722; // -6 dBFS
    const size_t window = static_cast<size_t> (0.05 * rate);
    const size_t first = static_cast<size_t> (0.1 * rate);
    const size_t latency = 64;

    const Setting settings[] = {
        { "high gain", highGain() },
        { "singing lead", factoryProgram (5) },
        { "distortion in front", distortionInFront() },
    };

    // Cabinets on and off alternate over the table: they sit behind the amps, and every
    // setting and every frequency is seen once with each.
    const double freqs[] = { 2000.0, 4000.0, 7000.0, 10000.0 };
    for (size_t si = 0; si < std::size (settings); ++si)
        for (size_t fi = 0; fi < std::size (freqs); ++fi)
        {
            const auto& s = settings[si];
            const double freq = freqs[fi];
            const bool cab = (si + fi) % 2 == 1;
            Params p = s.params;
            p.hdCab = p.mtCab = cab;
            const auto in = sine (rate, 0.4, freq, amp);
            auto e = makeEngine (rate, p);
            const auto out = render (*e, in, nullptr, 256, [&p] (size_t) { return p; });

            for (const auto* side : { &out.l, &out.r })
            {
                const std::string what = std::string (s.name) + (cab ? ", cabinet on, " : ", cabinet off, ")
                                       + std::to_string (static_cast<int> (freq)) + " Hz, "
                                       + (side == &out.l ? "left" : "right");
                const double start = db (rms (*side, 0, first));
                double lowest = start;
                for (size_t w = first; w + window <= side->size(); w += window)
                    lowest = std::min (lowest, db (rms (*side, w, w + window)));
                EXPECT_GT (lowest, start - 30.0) << what << ": first 100 ms at " << start << " dB";

                size_t zeros = 0;
                for (size_t i = latency; i < side->size(); ++i)
                    zeros += (*side)[i] == 0.0 ? 1 : 0;
                EXPECT_EQ (zeros, 0u) << what;
            }
        }
}
