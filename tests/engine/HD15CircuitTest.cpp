/*
 * Drives HD15Circuit on its own through its controls and its per-sample process call, measuring
 * the output with the peak, rms, thd and runSine helpers. Hd15Rig prepares a circuit at a host
 * rate and feeds it sines at four times that rate. The tests check the number of core steps per
 * sub-sample chosen for each host rate, silence without input, how distortion and power follow the
 * knobs, that zero drive or level mutes the circuit, and the drive glide. They also check bounded
 * output at full scale, and recovery from non-finite input or from internal state spoiled through
 * CircuitTestAccess.
 */
#include "CircuitTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "AmpTestSignals.h"
#include "HD15Circuit.h"

using namespace kelm;
using namespace kelm::test;

namespace
{

// A prepared circuit at the given host rate with the given knobs; the sine
// helpers run it at the 4x rate, as the engine does.
struct Hd15Rig
{
    HD15Circuit amp;
    // Rate the sine helpers generate at, always 4x the host rate given to the constructor.
    double rate4x;

    explicit Hd15Rig (const HD15Circuit::Controls& c = {}, double hostRate = 48000.0)
        : rate4x (4.0 * hostRate)
    {
        // Controls are set both before and after prepare;
        // DriveGlidesAfterAKnobMoveButNotAfterPreparation relies on drive already equal to its
        // target once this constructor returns.
        amp.setControls (c);
        amp.prepare (hostRate);
        amp.setControls (c);
    }

    std::vector<double> sine (double freq, double amp_, double seconds)
    {
        return runSine ([this] (double x) { return amp.process (x); }, rate4x, freq, amp_, seconds);
    }
};

// 480 Hz gives 400 samples per period at 192 kHz and 800 at 384 kHz, so measurement windows hold
// whole periods and thd sees no leakage.
constexpr double kFreq = 480.0;            // whole periods at 192 kHz and 384 kHz
// 19200 samples / 400 per period = 48 periods.
constexpr size_t kWindow = 192000 / 10;    // 0.1 s at 192 kHz, 48 periods

HD15Circuit::Controls withDrive (double drive)
{
    HD15Circuit::Controls c;
    c.drive = drive;
    return c;
}

} // namespace

// The switch sits at a 4x rate of 300 kHz. For example, 48 kHz gives 192 kHz, below it, so factor
// 2 and a stage rate of 384 kHz. 75 kHz gives exactly 300 kHz, so factor 1 and a stage rate of 300
// kHz.
TEST (HD15Circuit, RunsTwoCoreStepsPerSubSampleOnlyBelow300kHz)
{
    struct Case { double host; int factor; };
    for (const Case c : { Case { 44100.0, 2 }, Case { 48000.0, 2 }, Case { 75000.0, 1 }, Case { 96000.0, 1 } })
    {
        HD15Circuit amp;
        amp.prepare (c.host);
        EXPECT_EQ (amp.factor(), c.factor) << c.host;
        EXPECT_DOUBLE_EQ (amp.stageRate(), 4.0 * c.host * c.factor) << c.host;
    }
}

TEST (HD15Circuit, StaysQuietWithoutInput)
{
    // The valves start at their quiescent point; what remains is the table's
    // interpolation error settling through the coupling capacitors.
    Hd15Rig rig (withDrive (10.0));
    std::vector<double> y;
    for (int i = 0; i < 96000; ++i)
        y.push_back (rig.amp.process (0.0));
    EXPECT_LT (peak (y), 1e-4);
    EXPECT_LT (peak (y, 48000), 1e-8);
}

TEST (HD15Circuit, DistortionRisesWithDrive)
{
    double previous = 0.0;
    for (double drive : { 2.0, 5.0, 7.5, 10.0 })
    {
        Hd15Rig rig (withDrive (drive));
        // Each drive must distort a small 0.05 sine more than the previous drive, and the last
        // (drive 10) must pass 10% THD.
        const double d = thd (rig.sine (kFreq, 0.05, 0.3), rig.rate4x, kFreq, kWindow);
        EXPECT_GT (d, previous) << "drive " << drive;
        previous = d;
    }
    EXPECT_GT (previous, 0.1);
}

TEST (HD15Circuit, TriodeModeLowersOutputPower)
{
    double level[2];
    for (int triode = 0; triode < 2; ++triode)
    {
        // Triode mode must cost more than 30% of the RMS output at the same drive, level and
        // input.
        HD15Circuit::Controls c = withDrive (8.0);
        c.level = 10.0;
        c.triode = triode == 1;
        Hd15Rig rig (c);
        level[triode] = rms (rig.sine (kFreq, 0.5, 0.3), kWindow);
    }
    EXPECT_LT (level[1], 0.7 * level[0]);
}

TEST (HD15Circuit, DriveOrLevelAtZeroSilencesTheAmp)
{
    for (int which = 0; which < 2; ++which)
    {
        HD15Circuit::Controls c = withDrive (8.0);
        (which == 0 ? c.drive : c.level) = 0.0;
        Hd15Rig rig (c);
        EXPECT_LT (peak (rig.sine (kFreq, 1.0, 0.2), 19200), 1e-6) << (which == 0 ? "drive" : "level");
    }
}

TEST (HD15Circuit, DriveGlidesAfterAKnobMoveButNotAfterPreparation)
{
    Hd15Rig rig (withDrive (0.0));
    EXPECT_EQ (rig.amp.drive(), rig.amp.driveTarget());
    // setControls only moves the target; the current drive stays where it was until samples are
    // processed.
    rig.amp.setControls (withDrive (10.0));
    EXPECT_EQ (rig.amp.drive(), 0.0);
    // At 48 kHz the factor is 2, so 1000 calls are 2000 core steps. Drive knob 10 maps to a target
    // of 1.0, so the expected value is 1 - 0.9996^2000, about 0.55.
    for (int i = 0; i < 1000; ++i)
        rig.amp.process (0.0);
    // 2000 core steps at 0.0004 per step: 1 - (1 - 0.0004)^2000 of the way.
    EXPECT_NEAR (rig.amp.drive(), 1.0 - std::pow (1.0 - 0.0004, 2000.0), 1e-12);
}

TEST (HD15Circuit, FullScaleInputStaysFiniteAndBoundedAtEveryRate)
{
    // Host rates on both sides of the 300 kHz switch, with every knob at 10 and a full-scale 100
    // Hz sine; output must stay finite, under 2 and above 0.05.
    for (double host : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        HD15Circuit::Controls c = withDrive (10.0);
        c.level = 10.0;
        c.bass = c.mid = c.treble = c.presence = 10.0;
        Hd15Rig rig (c, host);
        const std::vector<double> y = rig.sine (100.0, 1.0, 0.25);
        bool finite = true;
        for (double v : y)
            finite = finite && std::isfinite (v);
        EXPECT_TRUE (finite) << host;
        EXPECT_LT (peak (y), 2.0) << host;
        EXPECT_GT (peak (y), 0.05) << host;
    }
}

TEST (HD15Circuit, RecoversAfterNonFiniteInputOrPoisonedState)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int poisonState = 0; poisonState < 2; ++poisonState)
    {
        Hd15Rig rig (withDrive (6.0));
        // A short warm-up run so the poisoning lands on a circuit that is already running.
        rig.sine (kFreq, 0.1, 0.05);
        if (poisonState == 1)
        {
            // What an overflow inside the chain would leave behind.
            kelm::CircuitTestAccess::poison (rig.amp);
        }
        else
        {
            // 300 samples cycling NaN, +inf and -inf.
            const double bad[] = { nan, inf, -inf };
            for (int i = 0; i < 300; ++i)
                rig.amp.process (bad[i % 3]);
        }
        // Afterwards a fresh 0.2 s sine must come out finite and audible, above 1e-3 RMS.
        const std::vector<double> y = rig.sine (kFreq, 0.1, 0.2);
        bool finite = true;
        for (double v : y)
            finite = finite && std::isfinite (v);
        EXPECT_TRUE (finite) << poisonState;
        EXPECT_GT (rms (y, kWindow), 1e-3) << poisonState;
    }
}
