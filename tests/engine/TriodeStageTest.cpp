/*
 * Tests TriodeStage, prepared from the first stage's spec with a chosen cathode capacitor at the
 * circuit rate; process takes the grid signal and a supply scale and returns the plate voltage
 * relative to its quiescent value. The checks cover the quiescent point and table size with and
 * without the bypass capacitor, the small-signal gain measured by correlating against a sine, the
 * low-frequency corner from the capacitor, cut-off at the supply, grid current charging the
 * coupling capacitor, and how the plate current table interpolates and extrapolates.
 */
#include "AmpTestSpecs.h"
#include "tube/TriodeStage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using kelm::test::firstStageSpec;
using kelm::test::kCircuitRate;
using kelm::tube::StageSpec;
using kelm::tube::TriodeStage;

constexpr double kPi = 3.14159265358979323846;

// Signed small-signal gain at frequency f (negative for an inverting stage), from the settled
// response to a sine of amplitude amp.
double sineGain (TriodeStage& stage, double f, double amp = 0.01)
{
    // Half a second lets the coupling and cathode capacitors settle before 0.2 s is measured.
    const int settle = (int) (stage.sampleRate() * 0.5), n = (int) (stage.sampleRate() * 0.2);
    double s = 0.0, c = 0.0;
    for (int i = 0; i < settle + n; ++i)
    {
        const double w = 2.0 * kPi * f * i / stage.sampleRate();
        const double y = stage.process (amp * std::sin (w), 1.0);
        if (i >= settle)
        {
            s += y * std::sin (w);
            c += y * std::cos (w);
        }
    }
    // Correlating with sine and cosine gives the output's amplitude: an output of -60 x amp x
    // sin(w) gives s of about -30 x amp x n, hence -60.
    const double magnitude = 2.0 * std::sqrt (s * s + c * c) / n / amp;
    // The sign comes from the sine correlation alone, so a phase shift near 90 degrees can flip
    // it.
    return s < 0.0 ? -magnitude : magnitude;
}

TriodeStage preparedStage (double cCathode)
{
    StageSpec spec = firstStageSpec();
    spec.cCathode = cCathode;
    TriodeStage stage;
    stage.prepare (spec, kCircuitRate);
    return stage;
}

TEST (TriodeStage, QuiescentPointHoldsAtZeroInput)
{
    for (double cCathode : { 4.7e-6, 0.0 })
    {
        TriodeStage stage = preparedStage (cCathode);
        EXPECT_NEAR (stage.quiescentCurrent(), 0.90e-3, 0.005e-3);
        EXPECT_NEAR (stage.quiescentCathode(), 1.35, 0.005);
        EXPECT_NEAR (stage.quiescentPlate(), 189.8, 0.1);
        EXPECT_DOUBLE_EQ (stage.quiescentCathode(), stage.spec().rCathode * stage.quiescentCurrent());
        // A capacitor of zero leaves the cathode unbypassed; any positive value bypasses it, and
        // the table then has 2049 entries instead of 4097.
        EXPECT_EQ (stage.bypassed(), cCathode > 0.0);
        EXPECT_EQ (stage.plateCurrentTable().values.size(), cCathode > 0.0 ? 2049u : 4097u);

        double worst = 0.0;
        // At zero input the output should stay near zero for 20000 samples, apart from the small
        // error of table interpolation.
        for (int i = 0; i < 20000; ++i)
            worst = std::max (worst, std::abs (stage.process (0.0, 1.0)));
        EXPECT_LT (worst, 1e-3) << "cCathode " << cCathode; // table interpolation only
        EXPECT_NEAR (stage.couplingVoltage(), 0.0, 1e-9);
        EXPECT_NEAR (stage.cathodeVoltage(), stage.quiescentCathode(), 1e-5);
    }
}

TEST (TriodeStage, InvertsASmallSine)
{
    TriodeStage stage = preparedStage (4.7e-6);
    const double g = sineGain (stage, 1000.0);
    EXPECT_LT (g, -50.0);
    EXPECT_GT (g, -70.0);
}

TEST (TriodeStage, CathodeBypassSetsLowFrequencyGain)
{
    TriodeStage plain = preparedStage (0.0);
    const double flatLow = sineGain (plain, 20.0);
    const double flatMid = sineGain (plain, 1000.0);
    EXPECT_NEAR (flatLow / flatMid, 1.0, 0.02); // unbypassed: flat, about half the bypassed gain

    TriodeStage bypassed = preparedStage (4.7e-6);
    const double mid = sineGain (bypassed, 1000.0);
    // Each frequency gets its own freshly prepared stage, so one measurement does not start from
    // another's settled state.
    TriodeStage bypassedLow = preparedStage (4.7e-6);
    const double low = sineGain (bypassedLow, 10.0);
    EXPECT_GT (std::abs (mid), 1.8 * std::abs (flatMid));
    EXPECT_LT (std::abs (low), 1.15 * std::abs (flatMid)); // below the cathode corner

    // A smaller bypass capacitor moves the corner up: less gain at 100 Hz. Changing the
    // capacitor afterwards acts exactly like preparing with it.
    TriodeStage big = preparedStage (4.7e-6);
    TriodeStage switched = preparedStage (4.7e-6);
    switched.setCathodeCapacitor (0.68e-6);
    TriodeStage fresh = preparedStage (0.68e-6);
    const double gBig = sineGain (big, 100.0);
    const double gSwitched = sineGain (switched, 100.0);
    EXPECT_LT (std::abs (gSwitched), 0.7 * std::abs (gBig));
    // Equality is exact: switching the capacitor must give bit-identical results to preparing with
    // it.
    EXPECT_EQ (gSwitched, sineGain (fresh, 100.0));
}

TEST (TriodeStage, CutOffCapsTheOutputAtTheSupply)
{
    for (double supply : { 1.0, 0.8 })
    {
        TriodeStage stage = preparedStage (4.7e-6);
        double y = 0.0;
        for (int i = 0; i < 2000; ++i)
            y = stage.process (-60.0, supply);
        // With no current the plate sits at the scaled supply, and the output is that minus the
        // quiescent plate voltage, exactly.
        EXPECT_EQ (y, stage.spec().bPlus * supply - stage.quiescentPlate()) << "supply " << supply;
    }
}

TEST (TriodeStage, GridCurrentChargesTheCouplingCapacitor)
{
    TriodeStage stage = preparedStage (4.7e-6);
    TriodeStage reference = preparedStage (4.7e-6);
    const int n = (int) (kCircuitRate * 0.05);
    for (int i = 0; i < n; ++i)
    {
        const double w = 2.0 * kPi * 200.0 * i / kCircuitRate;
        // A 20 V sine at 200 Hz for 50 ms drives the grid positive on each peak.
        stage.process (20.0 * std::sin (w), 1.0);
    }
    EXPECT_GT (stage.couplingVoltage(), 2.0); // positive peaks clipped by grid current

    // Blocking: right after the burst a small signal sees a biased-off valve.
    double gBlocked = 0.0, gFresh = 0.0;
    // Both stages get the same small 1 kHz sine; the blocked one must answer differently from the
    // fresh one.
    for (int i = 0; i < 400; ++i)
    {
        const double x = 0.05 * std::sin (2.0 * kPi * 1000.0 * i / kCircuitRate);
        gBlocked = std::max (gBlocked, std::abs (stage.process (x, 1.0)));
        gFresh = std::max (gFresh, std::abs (reference.process (x, 1.0)));
    }
    EXPECT_GT (std::abs (stage.gridVoltage() - stage.cathodeVoltage()), 2.0);
    EXPECT_NE (gBlocked, gFresh);
}

TEST (TriodeStage, ExtrapolatesBeyondTheTable)
{
    TriodeStage stage = preparedStage (4.7e-6);
    const auto& t = stage.plateCurrentTable();
    // From -12 V to 4 V at 128 entries per volt is 2048 intervals, hence the 2049 values.
    EXPECT_EQ (t.first, -12.0);
    EXPECT_EQ (t.last, 4.0);
    EXPECT_EQ (t.perVolt, 128.0);
    // at takes a position in table steps, not volts: 0 is values[0] and 100.25 lies a quarter of
    // the way from values[100] to values[101].
    EXPECT_EQ (t.at (0.0), t.values[0]);
    // Beyond either end the end segment is carried on in a straight line: -2 is two steps below
    // values[0], 2050.5 is 2.5 steps above values[2048].
    EXPECT_DOUBLE_EQ (t.at (-2.0), t.values[0] - 2.0 * (t.values[1] - t.values[0]));
    EXPECT_DOUBLE_EQ (t.at (2050.5), t.values[2048] + 2.5 * (t.values[2048] - t.values[2047]));
    EXPECT_DOUBLE_EQ (t.at (100.25), t.values[100] + 0.25 * (t.values[101] - t.values[100]));
    EXPECT_GT (t.values[2048], t.values[2047]); // still rising at +4 V
}

} // namespace
