#include "CircuitTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "AmpTestSignals.h"
#include "MT15Circuit.h"

using namespace kelm;
using namespace kelm::test;

namespace
{

// A prepared circuit with the engine's calling order: mapping, preparation,
// mapping again; one 4x sub-sample wraps the circuit in its 2x step when the
// factor is 2, exactly as the engine's per-sample flow does.
struct Mt15Rig
{
    MT15Circuit amp;
    double rate4x;

    explicit Mt15Rig (const MT15Circuit::Controls& c = {}, double hostRate = 48000.0)
        : rate4x (4.0 * hostRate)
    {
        amp.setControls (c);
        amp.prepare (hostRate);
        amp.setControls (c);
    }

    double sub (double x)
    {
        return amp.process (x);
    }

    std::vector<double> sine (double freq, double a, double seconds)
    {
        return runSine ([this] (double x) { return sub (x); }, rate4x, freq, a, seconds);
    }
};

constexpr double kFreq = 480.0;            // whole periods at 192 kHz and 384 kHz
constexpr size_t kWindow = 192000 / 10;    // 0.1 s at 192 kHz, 48 periods

MT15Circuit::Controls lead (double gain = 5.0)
{
    MT15Circuit::Controls c;
    c.channel = 1;
    c.gain = gain;
    return c;
}

bool allFinite (const std::vector<double>& y)
{
    for (double v : y)
        if (! std::isfinite (v))
            return false;
    return true;
}

} // namespace

TEST (MT15Circuit, StaysQuietWithoutInputOnBothChannels)
{
    // The valves start at their quiescent point; what remains is the table's
    // interpolation error settling through the coupling capacitors, amplified
    // by the lead valves at full gain.
    for (int channel = 0; channel < 2; ++channel)
    {
        MT15Circuit::Controls c = lead (10.0);
        c.channel = channel;
        c.cleanVol = 10.0;
        c.master = 10.0;
        Mt15Rig rig (c);
        std::vector<double> y;
        for (int i = 0; i < 96000; ++i)
            y.push_back (rig.sub (0.0));
        EXPECT_LT (peak (y), 1e-2) << "channel " << channel;
        EXPECT_LT (peak (y, 48000), 1e-6) << "channel " << channel;
    }
}

TEST (MT15Circuit, LeadDistortionRisesWithGain)
{
    double previous = 0.0;
    for (double gain : { 1.0, 3.0, 5.0, 8.0 })
    {
        Mt15Rig rig (lead (gain));
        const double d = thd (rig.sine (kFreq, 0.0003, 0.3), rig.rate4x, kFreq, kWindow);
        EXPECT_GT (d, previous) << "gain " << gain;
        previous = d;
    }
    EXPECT_GT (previous, 0.1);
}

TEST (MT15Circuit, CleanToLeadCrossfadeHasNoStepLargerThanTheSignal)
{
    MT15Circuit::Controls c = lead (3.0);
    c.channel = 0;
    Mt15Rig rig (c);
    const int perSecond = static_cast<int> (rig.rate4x);
    std::vector<double> y;
    for (int i = 0; i < perSecond / 2; ++i)
    {
        if (i == perSecond / 4)
        {
            c.channel = 1;
            rig.amp.setControls (c);
        }
        y.push_back (rig.sub (0.1 * std::sin (2.0 * kPi * kFreq * i / rig.rate4x)));
    }
    auto largestStep = [&] (int from, int to) {
        double s = 0.0;
        for (int i = from + 1; i < to; ++i)
            s = std::max (s, std::abs (y[static_cast<size_t> (i)] - y[static_cast<size_t> (i - 1)]));
        return s;
    };
    const int sw = perSecond / 4;
    const double steadyClean = largestStep (sw - perSecond / 20, sw);
    const double steadyLead = largestStep (static_cast<int> (y.size()) - perSecond / 20, static_cast<int> (y.size()));
    const double during = largestStep (sw, sw + perSecond / 20);
    EXPECT_LE (during, 1.1 * std::max (steadyClean, steadyLead));
    // 30 ms after the switch the Clean channel is no longer computed: its states
    // stay frozen while the Lead plays on.
    EXPECT_GT (rig.amp.channelMix(), 0.999);
    const auto frozen = rig.amp.stage (1);
    const double toneState = rig.amp.cleanTone().s1;
    rig.sine (kFreq, 0.1, 0.01);
    EXPECT_EQ (rig.amp.stage (1).couplingVoltage(), frozen.couplingVoltage());
    EXPECT_EQ (rig.amp.stage (1).cathodeVoltage(), frozen.cathodeVoltage());
    EXPECT_EQ (rig.amp.cleanTone().s1, toneState);
}

TEST (MT15Circuit, BoostRaisesCleanLevelAndTreble)
{
    double low[2], high[2];
    for (int boost = 0; boost < 2; ++boost)
    {
        MT15Circuit::Controls c;
        c.boost = boost == 1;
        c.cleanVol = 3.0;
        for (double f : { 240.0, 4800.0 })
        {
            Mt15Rig rig (c);
            const double a = toneAmplitude (rig.sine (f, 0.005, 0.25), rig.rate4x, f, kWindow);
            (f < 1000.0 ? low : high)[boost] = a;
        }
    }
    EXPECT_GT (low[1], 2.0 * low[0]);
    // The +5 dB shelf lifts 4.8 kHz further than 240 Hz.
    EXPECT_GT (high[1] / high[0], 1.2 * (low[1] / low[0]));
}

TEST (MT15Circuit, LevelKnobsAtZeroSilenceTheirChannel)
{
    struct Case { const char* name; MT15Circuit::Controls c; };
    Case cases[3] = { { "clean volume", {} }, { "lead gain", lead() }, { "master", lead() } };
    cases[0].c.cleanVol = 0.0;
    cases[1].c.gain = 0.0;
    cases[2].c.master = 0.0;
    for (const Case& k : cases)
    {
        Mt15Rig rig (k.c);
        // Let the level glides (0.1 after construction) reach their targets first.
        for (int i = 0; i < 96000; ++i)
            rig.sub (0.0);
        EXPECT_LT (peak (rig.sine (kFreq, 1.0, 0.1)), 1e-6) << k.name;
    }
}

TEST (MT15Circuit, HalfPowerLowersHeadroom)
{
    // Output with half power over output with full power, for a quiet and a loud
    // input into the Clean channel: the loss is in the loud peaks.
    double ratio[2];
    const double inputs[2] = { 0.005, 0.5 };
    for (int loud = 0; loud < 2; ++loud)
    {
        double level[2];
        for (int half = 0; half < 2; ++half)
        {
            MT15Circuit::Controls c;
            c.cleanVol = 5.0;
            c.half = half == 1;
            Mt15Rig rig (c);
            level[half] = peak (rig.sine (kFreq, inputs[loud], 0.3), static_cast<size_t> (0.2 * rig.rate4x));
        }
        ratio[loud] = level[1] / level[0];
    }
    EXPECT_LT (ratio[1], 0.8);
    EXPECT_LT (ratio[1], 0.9 * ratio[0]);
}

TEST (MT15Circuit, OverdriveSwitchSurvivesPreparation)
{
    MT15Circuit::Controls c = lead();
    c.overdrive = true;
    Mt15Rig rig (c);   // mapping, preparation (stage back to 0.68 uF), mapping again
    EXPECT_EQ (rig.amp.stage (3).spec().cCathode, 4.7e-6);
    EXPECT_EQ (rig.amp.stage (5).spec().inputGain, 0.9);
    c.overdrive = false;
    rig.amp.setControls (c);
    EXPECT_EQ (rig.amp.stage (3).spec().cCathode, 6.8e-7);
    EXPECT_EQ (rig.amp.stage (5).spec().inputGain, 0.5);
}

TEST (MT15Circuit, OverdriveAddsLowEndGainToTheLead)
{
    double level[2];
    for (int od = 0; od < 2; ++od)
    {
        MT15Circuit::Controls c = lead (2.0);
        c.overdrive = od == 1;
        Mt15Rig rig (c);
        level[od] = toneAmplitude (rig.sine (120.0, 0.001, 0.3), rig.rate4x, 120.0, kWindow);
    }
    EXPECT_GT (level[1], 1.5 * level[0]);
}

TEST (MT15Circuit, FullScaleInputStaysFiniteAndBoundedAtEveryRate)
{
    for (double host : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (int channel = 0; channel < 2; ++channel)
        {
            MT15Circuit::Controls c = lead (10.0);
            c.channel = channel;
            c.cleanVol = c.master = c.presence = 10.0;
            c.boost = c.overdrive = true;
            Mt15Rig rig (c, host);
            const std::vector<double> y = rig.sine (100.0, 1.0, 0.25);
            EXPECT_TRUE (allFinite (y)) << host << " channel " << channel;
            EXPECT_LT (peak (y), 2.0) << host << " channel " << channel;
            EXPECT_GT (peak (y), 0.05) << host << " channel " << channel;
        }
}

TEST (MT15Circuit, RecoversAfterNonFiniteInputOrPoisonedState)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int poisonState = 0; poisonState < 2; ++poisonState)
    {
        Mt15Rig rig (lead());
        rig.sine (kFreq, 0.1, 0.05);
        if (poisonState == 1)
        {
            // What an overflow inside the chain would leave behind.
            kelm::CircuitTestAccess::poison (rig.amp);
        }
        else
        {
            const double bad[] = { nan, inf, -inf };
            for (int i = 0; i < 300; ++i)
                rig.sub (bad[i % 3]);
        }
        const std::vector<double> y = rig.sine (kFreq, 0.1, 0.2);
        EXPECT_TRUE (allFinite (y)) << poisonState;
        EXPECT_GT (rms (y, kWindow), 1e-3) << poisonState;
    }
}
