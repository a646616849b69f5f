/*
 * Checks the PowerAmp two-valve output stage with the EL84 and 6L6 test specs. Covered are idle
 * points and table sizes after prepare, convergence of the per-sample primary solve, supply sag
 * and recovery, triode mode reading only its triode table, reduced power, and presence. Every amp
 * is prepared at kCircuitRate before processing, and PowerAmpTestAccess exposes the internals that
 * some checks read or overwrite.
 */
#include "AmpTestSpecs.h"
#include "PowerAmpTestAccess.h"
#include "tube/PowerAmp.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using kelm::test::el84Spec;
using kelm::test::kCircuitRate;
using kelm::test::sixL6Spec;
using kelm::tube::PowerAmp;
using kelm::tube::PowerAmpSpec;
using kelm::tube::PowerAmpTestAccess;

constexpr double kPi = 3.14159265358979323846;

// Returned by value; each test then processes its own amps independently.
PowerAmp preparedAmp (const PowerAmpSpec& spec)
{
    PowerAmp amp;
    amp.prepare (spec, kCircuitRate);
    return amp;
}

// RMS output for a sine of the given amplitude and frequency over `seconds`, after `settle` seconds.
double sineRms (PowerAmp& amp, double amplitude, double f, double seconds = 0.1, double settle = 0.1)
{
    // Samples during settle are processed but not summed, so the RMS covers only the n samples
    // after the start-up transient.
    const int skip = (int) (settle * kCircuitRate), n = (int) (seconds * kCircuitRate);
    double sum = 0.0;
    for (int i = 0; i < skip + n; ++i)
    {
        const double y = amp.process (amplitude * std::sin (2.0 * kPi * f * i / kCircuitRate));
        if (i >= skip)
            sum += y * y;
    }
    return std::sqrt (sum / n);
}

TEST (PowerAmp, IdlePointsAndQuietInput)
{
    PowerAmp el84 = preparedAmp (el84Spec());
    // The EL84 spec idles at about 42.7 mA per valve with 12 V at the cathode and no grid bias.
    EXPECT_NEAR (el84.idleCurrentPerValve(), 42.7e-3, 0.1e-3);
    EXPECT_NEAR (el84.idleCathodeVoltage(), 12.0, 0.05);
    EXPECT_EQ (el84.gridBias(), 0.0);

    PowerAmp l6 = preparedAmp (sixL6Spec());
    // The 6L6 spec instead uses a fixed -43.4 V grid bias, exactly 30 mA idle current and 0 V at
    // the cathode.
    EXPECT_NEAR (l6.gridBias(), -43.4, 0.05);
    EXPECT_EQ (l6.idleCurrentPerValve(), 0.03);
    EXPECT_EQ (l6.idleCathodeVoltage(), 0.0);

    EXPECT_EQ (el84.gridCurve().size(), 4097u);
    EXPECT_EQ (el84.plateCurve().size(), 4097u);
    EXPECT_EQ (el84.triodeTable().size(), 147981u);

    for (PowerAmp* amp : { &el84, &l6 })
    {
        const double vkIdle = amp->cathodeVoltage();
        double worst = 0.0;
        // 0.25 s of silence: the output stays below 1e-9, and the supply, cathode voltage and
        // preamp supply stay at their idle values.
        for (int i = 0; i < (int) (0.25 * kCircuitRate); ++i)
            worst = std::max (worst, std::abs (amp->process (0.0)));
        EXPECT_LT (worst, 1e-9);
        EXPECT_NEAR (amp->supplyVoltage(), amp->supplyNominal(), 0.05);
        EXPECT_NEAR (amp->cathodeVoltage(), vkIdle, 0.01);
        EXPECT_NEAR (amp->preampSupply(), 1.0, 1e-4);
    }
}

TEST (PowerAmp, PrimarySolveConvergesAcrossDriveLevels)
{
    // Each drive level from idle with a sine that starts at zero: the warm-started solve stays
    // within its sixteen steps. (An abrupt input step that moves the primary by hundreds of volts
    // in one sample can leave a few volts of error for that sample; the bound is fixed.)
    for (bool sixL6 : { false, true })
        for (bool triode : { false, true })
            for (double drive : { 0.01, 0.3, 1.0, 3.0, 10.0, 30.0, 100.0 })
            {
                PowerAmp amp = preparedAmp (sixL6 ? sixL6Spec() : el84Spec());
                amp.setTriodeMode (triode);
                // 20000 samples of 110 Hz: at most 20 of them (steps/1000) may end with a residual
                // of 1e-6 or more, and none may reach 1e-4.
                const int steps = 20000;
                int unconverged = 0;
                double worst = 0.0;
                for (int i = 0; i < steps; ++i)
                {
                    amp.process (drive * std::sin (2.0 * kPi * 110.0 * i / kCircuitRate));
                    ASSERT_GE (amp.lastSolve().iterations, 1);
                    ASSERT_LE (amp.lastSolve().iterations, 16);
                    if (amp.lastSolve().residual >= 1e-6)
                        ++unconverged;
                    worst = std::max (worst, amp.lastSolve().residual);
                }
                EXPECT_LE (unconverged, steps / 1000) << "6L6 " << sixL6 << " triode " << triode << " drive " << drive;
                EXPECT_LT (worst, 1e-4) << "6L6 " << sixL6 << " triode " << triode << " drive " << drive;
            }
}

TEST (PowerAmp, SupplySagsUnderABurstAndRecovers)
{
    for (bool sixL6 : { false, true })
    {
        PowerAmp amp = preparedAmp (sixL6 ? sixL6Spec() : el84Spec());
        const double nominal = amp.supplyNominal();
        double lowest = nominal, lowestPreamp = 1.0;
        // 0.2 s of an 82 Hz sine at drive 30 must pull the supply more than 4 V below nominal, but
        // never below 40 % of nominal or above the open-circuit voltage.
        for (int i = 0; i < (int) (0.2 * kCircuitRate); ++i)
        {
            amp.process (30.0 * std::sin (2.0 * kPi * 82.0 * i / kCircuitRate));
            lowest = std::min (lowest, amp.supplyVoltage());
            lowestPreamp = std::min (lowestPreamp, amp.preampSupply());
            ASSERT_GE (amp.supplyVoltage(), 0.4 * nominal);
            ASSERT_LE (amp.supplyVoltage(), amp.supplyOpen());
        }
        EXPECT_LT (lowest, nominal - 4.0) << "6L6 " << sixL6;
        EXPECT_LT (lowestPreamp, 0.997);
        // For example, a 10 % sag of the main supply may lower the preamp factor by at most 3 %,
        // to 0.97.
        EXPECT_GE (lowestPreamp, 1.0 - 0.3 * (1.0 - lowest / nominal) - 1e-9); // at most 30 % of the sag

        for (int i = 0; i < (int) (0.5 * kCircuitRate); ++i)
            amp.process (0.0);
        EXPECT_NEAR (amp.supplyVoltage(), nominal, 0.05);
        EXPECT_NEAR (amp.preampSupply(), 1.0, 1e-4);
    }
}

TEST (PowerAmp, TriodeModeUsesTheTriodeTableOnly)
{
    PowerAmp pentode = preparedAmp (el84Spec());
    PowerAmp triode = preparedAmp (el84Spec());
    triode.setTriodeMode (true);
    PowerAmp triodeBlind = preparedAmp (el84Spec());
    triodeBlind.setTriodeMode (true);
    // The curves are zeroed in one triode-mode amp; identical output to the untouched triode amp
    // shows that triode mode never reads them.
    std::fill (PowerAmpTestAccess::gridCurve (triodeBlind).begin(), PowerAmpTestAccess::gridCurve (triodeBlind).end(), 0.0);
    std::fill (PowerAmpTestAccess::plateCurve (triodeBlind).begin(), PowerAmpTestAccess::plateCurve (triodeBlind).end(), 0.0);

    double pentodeSum = 0.0, triodeSum = 0.0;
    for (int i = 0; i < (int) (0.1 * kCircuitRate); ++i)
    {
        const double x = 10.0 * std::sin (2.0 * kPi * 220.0 * i / kCircuitRate);
        const double yp = pentode.process (x);
        const double yt = triode.process (x);
        ASSERT_EQ (yt, triodeBlind.process (x)) << i;
        pentodeSum += yp * yp;
        triodeSum += yt * yt;
    }
    // Over 0.1 s of a 220 Hz sine at amplitude 10, triode output energy must stay under 60 % of
    // pentode output energy.
    EXPECT_LT (triodeSum, 0.6 * pentodeSum); // the triode-strapped pair gives less power

    // Current factor 1 in triode mode: the total current is the plain sum of the two valves.
    PowerAmp idle = preparedAmp (el84Spec());
    idle.setTriodeMode (true);
    // The plate-to-cathode and cathode voltages are read before the sample, then the triode table
    // is interpolated by hand at that point.
    const double p = idle.supplyVoltage() - idle.cathodeVoltage();
    const double vk = idle.cathodeVoltage();
    idle.process (0.0);
    // Rows step 2 V from -20 V, and columns step 0.5 V of -vk from -120 V. For example, p = 300
    // and vk = 12 give row 160 and column 216.
    const double row = (p + 20.0) * 0.5;
    const double col = (-vk + 120.0) * 2.0;
    const int i = (int) row, j = (int) col;
    const double fr = row - i, fc = col - j;
    auto at = [&] (int r, int c) { return idle.triodeTable()[(size_t) r * PowerAmp::kTriodeCols + (size_t) c]; };
    // Bilinear interpolation: first along the columns on rows i and i+1, then between those rows
    // by fr.
    const double v0 = at (i, j) + (at (i, j + 1) - at (i, j)) * fc;
    const double v1 = at (i + 1, j) + (at (i + 1, j + 1) - at (i + 1, j)) * fc;
    const double perValve = v0 + (v1 - v0) * fr;
    // At idle the half primary carries no voltage, and the total current must be exactly twice the
    // single-valve table value.
    EXPECT_NEAR (PowerAmpTestAccess::halfPrimaryV (idle), 0.0, 1e-9);
    EXPECT_NEAR (PowerAmpTestAccess::totalCurrent (idle), 2.0 * perValve, 1e-12);
}

TEST (PowerAmp, ReducedPowerLowersTheSupply)
{
    PowerAmp full = preparedAmp (sixL6Spec());
    PowerAmp half = preparedAmp (sixL6Spec());
    half.setReducedPower (true);
    // The open voltage is nominal plus the drop across 220 Ω at 2 × 1.08 × 30 mA + 4 mA, which is
    // 290 + 15.136 = 305.136 V.
    EXPECT_EQ (half.supplyNominal(), 290.0);
    EXPECT_EQ (half.supplyResistance(), 220.0);
    EXPECT_DOUBLE_EQ (half.supplyOpen(), 290.0 + 220.0 * (2.0 * 1.08 * 0.03 + 0.004));
    const double openBefore = half.supplyOpen();
    // Setting the same mode again leaves the open voltage unchanged.
    half.setReducedPower (true);
    EXPECT_EQ (half.supplyOpen(), openBefore);

    // The supply drifts down to the new operating point instead of jumping there.
    half.process (0.0);
    // One sample after the switch, the supply is still above 399 V, near the full-power 400 V.
    EXPECT_GT (half.supplyVoltage(), 399.0);
    double previous = half.supplyVoltage();
    for (int i = 0; i < (int) (0.3 * kCircuitRate); ++i)
    {
        half.process (0.0);
        // While it is still above the open-circuit voltage, the supply must fall on every sample.
        if (half.supplyVoltage() > half.supplyOpen())
            ASSERT_LT (half.supplyVoltage(), previous) << i;
        previous = half.supplyVoltage();
    }
    EXPECT_LE (half.supplyVoltage(), half.supplyOpen());
    // Lower plate voltage draws a little less idle current than at full power, so the supply
    // settles slightly above the reduced nominal value.
    EXPECT_GT (half.supplyVoltage(), 290.0);
    EXPECT_LT (half.supplyVoltage(), 300.0);

    // A 110 Hz sine at amplitude 30, settled 0.1 s and then measured for 0.1 s; reduced power must
    // give less than 95 % of full-power RMS.
    const double fullRms = sineRms (full, 30.0, 110.0);
    const double halfRms = sineRms (half, 30.0, 110.0);
    EXPECT_LT (halfRms, 0.95 * fullRms);

    // Back to full power: the supply climbs back to its nominal value.
    half.setReducedPower (false);
    for (int i = 0; i < (int) (0.3 * kCircuitRate); ++i)
        half.process (0.0);
    EXPECT_NEAR (half.supplyVoltage(), 400.0, 0.5);

    // Preparation clears the selection.
    half.setReducedPower (true);
    // prepare clears the reduced-power selection, so nominal is back at 400 V.
    half.prepare (sixL6Spec(), kCircuitRate);
    EXPECT_EQ (half.supplyNominal(), 400.0);
}

TEST (PowerAmp, PresenceRaisesTheTopEnd)
{
    auto gain = [] (double presenceShare, double f) {
        PowerAmp amp = preparedAmp (el84Spec());
        // Each reading uses a fresh amp, with presence set as a share of presenceMax and a small
        // 0.05 input, settled and measured for 50 ms each.
        amp.setPresence (presenceShare * amp.spec().presenceMax);
        return sineRms (amp, 0.05, f, 0.05, 0.05);
    };
    const double lowFlat = gain (0.0, 300.0), lowMax = gain (1.0, 300.0);
    const double highFlat = gain (0.0, 8000.0), highMax = gain (1.0, 8000.0);
    // At 300 Hz, full presence changes the gain by less than 10 %; at 8 kHz it must raise it by
    // more than 20 %.
    EXPECT_NEAR (lowMax / lowFlat, 1.0, 0.1);
    EXPECT_GT (highMax / highFlat, 1.2);
}

} // namespace
