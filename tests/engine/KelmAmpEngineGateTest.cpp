#include "NoiseGate.h"

#include <gtest/gtest.h>

#include <cmath>

using kelm::NoiseGate;

namespace
{
constexpr double kRate = 48000.0;

NoiseGate preparedGate (double thresholdDb)
{
    NoiseGate g;
    g.prepare (kRate);
    g.threshold = std::pow (10.0, thresholdDb / 20.0);
    return g;
}
} // namespace

TEST (KelmAmpEngineGate, OffPassesEverySampleWhateverItsState)
{
    NoiseGate g = preparedGate (-40.0);
    for (int i = 0; i < 48000; ++i)
        g.process (0.0); // closes on silence
    ASSERT_LT (g.gain, 1e-3);

    g.threshold = 0.0;
    const double env = g.env, gain = g.gain;
    for (double s : { 0.5, -0.25, 1e-9, 0.0 })
        EXPECT_EQ (g.process (s), s);
    EXPECT_EQ (g.env, env);
    EXPECT_EQ (g.gain, gain);
}

TEST (KelmAmpEngineGate, ClosesOnSilenceAndReopens)
{
    NoiseGate g = preparedGate (-40.0);
    // Preparation leaves the gate open.
    EXPECT_EQ (g.gain, 1.0);
    EXPECT_EQ (g.process (0.5), 0.5 * g.gain);

    // Silence: the envelope falls and the gain closes with the 80 ms coefficient.
    for (int i = 0; i < 48000; ++i)
        g.process (0.0);
    EXPECT_LT (g.gain, 1e-3);

    // A tone above the threshold: the envelope rises in about 1 ms, then the gain opens
    // with the 2 ms coefficient; within 20 ms it is fully open.
    int opened = -1;
    for (int i = 0; i < 960; ++i)
    {
        const double s = 0.1 * std::sin (2.0 * 3.14159265358979323846 * 440.0 * i / kRate);
        g.process (s);
        if (opened < 0 && g.gain > 0.5)
            opened = i;
    }
    EXPECT_GT (opened, 0);
    EXPECT_LT (opened, 480);
    EXPECT_GT (g.gain, 0.99);

    // A tone below the threshold closes it again.
    for (int i = 0; i < 48000; ++i)
        g.process (0.001 * std::sin (2.0 * 3.14159265358979323846 * 440.0 * i / kRate));
    EXPECT_LT (g.gain, 1e-3);
}
