#include "KelmAmpEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelm;
using namespace kelm::enginetest;

namespace
{
// Seconds after a second of full-scale playing until both outputs stay below -60 dB full
// scale. A low host rate keeps the long renders quick; the decays do not depend on it.
double measuredTail (const Params& p, double listenSeconds)
{
    constexpr double rate = 16000.0;
    auto x = guitar (rate, 1.0, 0.25, 1.0);
    const size_t stop = x.size();
    x.resize (stop + static_cast<size_t> (listenSeconds * rate), 0.0);
    const auto out = render (*makeEngine (rate, p), x, p);
    size_t last = stop;
    for (size_t i = stop; i < x.size(); ++i)
        if (std::max (std::abs (out.l[i]), std::abs (out.r[i])) > 1.0e-3)
            last = i;
    EXPECT_LT (last + 1, x.size()) << "still sounding at the end of the render";
    return static_cast<double> (last - stop) / rate;
}
} // namespace

// The reported tail covers what the settings actually ring, without claiming several times
// as much.
TEST (TailLength, CoversTheMeasuredDecay)
{
    Params delayAndReverb;
    delayAndReverb.tlOn = true;

    Params fastRepeats = delayAndReverb;
    fastRepeats.bsOn = false;
    fastRepeats.tlSync = true;
    fastRepeats.tlDiv = 10; // a sixteenth at 120 bpm
    fastRepeats.tlRepeats = 10.0;

    // A long reverb in front of both amps at full gain: the amps keep its fading end loud.
    Params highGainReverb;
    highGainReverb.hdDrive = 10.0;
    highGainReverb.mtChannel = 1;
    highGainReverb.mtGain = 10.0;
    highGainReverb.mtMaster = 10.0;
    highGainReverb.mtOverdrive = true;
    highGainReverb.bsDecay = 10.0;
    highGainReverb.bsMix = 10.0;

    const struct
    {
        const char* name;
        Params params;
        double listen;
    } cases[] = {
        { "defaults", Params {}, 3.0 },
        { "delay and reverb", delayAndReverb, 4.0 },
        { "fast repeats at the most", fastRepeats, 12.0 },
        { "high-gain amps behind a long reverb", highGainReverb, 27.0 },
    };

    for (const auto& c : cases)
    {
        const double reported = KelmAmpEngine::tailSeconds (c.params);
        const double measured = measuredTail (c.params, c.listen);
        EXPECT_GE (reported, measured) << c.name;
        EXPECT_LE (reported, 3.0 * measured + 1.0) << c.name << ", measured " << measured << " s";
    }
}

TEST (TailLength, FollowsTheSettingsWithinItsBound)
{
    const Params defaults;
    Params longEchoes;
    longEchoes.tlOn = true;
    longEchoes.tlRepeats = 10.0;
    longEchoes.bsDecay = 10.0;
    Params dry = defaults;
    dry.bsOn = false;

    EXPECT_LT (KelmAmpEngine::tailSeconds (dry), KelmAmpEngine::tailSeconds (defaults));
    EXPECT_LT (KelmAmpEngine::tailSeconds (defaults), KelmAmpEngine::tailSeconds (longEchoes));
    // Tempo-synced whole-bar echoes at 30 bpm repeating as long as they can.
    longEchoes.tlSync = true;
    longEchoes.tlDiv = 0;
    longEchoes.bpm = 30.0;
    longEchoes.inputGain = 24.0;
    EXPECT_EQ (KelmAmpEngine::tailSeconds (longEchoes), KelmAmpEngine::kMaxTailSeconds);
}
