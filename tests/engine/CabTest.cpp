/*
 * Tests the Cab cabinet and microphone filter through its impulse response, at 48 kHz unless a
 * test picks another rate. makeCab resets a Cab, applies a CabSpec, then calls set with the rate,
 * mic, position and three mix levels in dB. impulseResponse runs a copy of that cab on a unit
 * impulse, and magnitudeDb reads one frequency of the result. The tests cover sizedCab scaling,
 * how size, mic and position shape the response, how mix levels are weighted, stability at a low
 * rate, when set recomputes, and recovery from non-finite input.
 */
#include "Cab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using kelm::Cab;
using kelm::CabSpec;

namespace
{
constexpr double kFs = 48000.0;
constexpr double kPi = 3.14159265358979323846;

Cab makeCab (const CabSpec& spec, int mic, double position, double l57 = 0.0, double lRib = 0.0, double l103 = 0.0,
             double fs = kFs)
{
    Cab c;
    c.reset();
    c.setSpec (spec);
    const double levels[3] = { l57, lRib, l103 };
    // levels lists the SM57, ribbon and TLM103 levels in that order, the same order as the mix
    // case table.
    c.set (fs, mic, position, levels);
    return c;
}

// Takes the Cab by value, so the caller's filter state is left untouched and repeated calls on one
// cab give the same response.
std::vector<double> impulseResponse (Cab c, int n = 8192)
{
    std::vector<double> ir (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        ir[static_cast<size_t> (i)] = c.process (i == 0 ? 1.0 : 0.0);
    return ir;
}

// Magnitude of the response at f, in dB, from the impulse response.
double magnitudeDb (const std::vector<double>& ir, double f, double fs = kFs)
{
    // A single-bin DFT: re and im accumulate the impulse response against a cosine and a negated
    // sine at f. 10 log10 of the power equals 20 log10 of the magnitude. An all-zero response
    // gives minus infinity.
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < ir.size(); ++i)
    {
        re += ir[i] * std::cos (2.0 * kPi * f * static_cast<double> (i) / fs);
        im -= ir[i] * std::sin (2.0 * kPi * f * static_cast<double> (i) / fs);
    }
    return 10.0 * std::log10 (re * re + im * im);
}
} // namespace

TEST (CabTest, SizingKeepsNativeSpecAndScalesTheOthers)
{
    // For kCabHD, sizedCab with 0, 0 keeps the spec's frequencies exactly.
    const CabSpec same = kelm::sizedCab (kelm::kCabHD, 0, 0);
    EXPECT_EQ (same.hpHz, kelm::kCabHD.hpHz);
    EXPECT_EQ (same.res1Hz, kelm::kCabHD.res1Hz);
    EXPECT_EQ (same.lpHz, kelm::kCabHD.lpHz);

    // For kCabMT with 2, 1, each field is the MT value scaled or offset by a fixed amount, for
    // example hpHz 72 x 0.84 = 60.48 Hz and res1Hz 118 x 0.8 = 94.4 Hz. res3Hz is left as it was.
    const CabSpec big = kelm::sizedCab (kelm::kCabMT, 2, 1);
    EXPECT_DOUBLE_EQ (big.hpHz, 72.0 * 0.84);
    EXPECT_DOUBLE_EQ (big.res1Hz, 118.0 * 0.8);
    EXPECT_DOUBLE_EQ (big.res1Db, 3.0 + 1.6);
    EXPECT_DOUBLE_EQ (big.res2Db, -2.5 + 1.2);
    EXPECT_DOUBLE_EQ (big.lpHz, 6000.0 * 0.92);
    EXPECT_EQ (big.res3Hz, kelm::kCabMT.res3Hz);

    // A first size argument of 7 gives the same result as 2, so values above 2 are clamped.
    const CabSpec clamped = kelm::sizedCab (kelm::kCabHD, 7, 0);
    EXPECT_DOUBLE_EQ (clamped.hpHz, kelm::sizedCab (kelm::kCabHD, 2, 0).hpHz);
}

TEST (CabTest, LargerCabinetHasMoreLowEndAndLessTop)
{
    const auto small = impulseResponse (makeCab (kelm::sizedCab (kelm::kCabHD, 0, 0), Cab::sm57, 0.3));
    const auto large = impulseResponse (makeCab (kelm::sizedCab (kelm::kCabHD, 2, 0), Cab::sm57, 0.3));
    // With the SM57 at position 0.3, the larger cabinet must have more than 2 dB extra at 85 Hz
    // and at least 1 dB less at 6.5 kHz.
    EXPECT_GT (magnitudeDb (large, 85.0), magnitudeDb (small, 85.0) + 2.0);
    EXPECT_LT (magnitudeDb (large, 6500.0), magnitudeDb (small, 6500.0) - 1.0);
}

TEST (CabTest, MicrophonesVoiceTheCabinetDifferently)
{
    const auto sm57 = impulseResponse (makeCab (kelm::kCabMT, Cab::sm57, 0.35));
    const auto ribbon = impulseResponse (makeCab (kelm::kCabMT, Cab::ribbon, 0.35));
    const auto tlm = impulseResponse (makeCab (kelm::kCabMT, Cab::tlm103, 0.35));
    // The ribbon is dark and full, the SM57 lean in the lows.
    EXPECT_LT (magnitudeDb (ribbon, 4000.0), magnitudeDb (tlm, 4000.0) - 3.0);
    EXPECT_GT (magnitudeDb (ribbon, 100.0), magnitudeDb (sm57, 100.0) + 3.0);
    // Every mic passes a cabinet-shaped band: far less at 20 Hz and 14 kHz than at 1.5 kHz.
    for (const auto* ir : { &sm57, &ribbon, &tlm })
    {
        EXPECT_LT (magnitudeDb (*ir, 20.0), magnitudeDb (*ir, 1500.0) - 12.0);
        EXPECT_LT (magnitudeDb (*ir, 14000.0), magnitudeDb (*ir, 1500.0) - 12.0);
    }
}

TEST (CabTest, PositionMovesTheTopEndDown)
{
    const auto centre = impulseResponse (makeCab (kelm::kCabHD, Cab::sm57, 0.0));
    const auto edge = impulseResponse (makeCab (kelm::kCabHD, Cab::sm57, 1.0));
    // Moving the mic from position 0 to 1 must cut 5.2 kHz by more than 4 dB.
    EXPECT_LT (magnitudeDb (edge, 5200.0), magnitudeDb (centre, 5200.0) - 4.0);
}

TEST (CabTest, MixWeightsDropOutAndAverage)
{
    const auto sm57 = impulseResponse (makeCab (kelm::kCabHD, Cab::sm57, 0.3));
    const auto ribbon = impulseResponse (makeCab (kelm::kCabHD, Cab::ribbon, 0.3));
    const auto tlm = impulseResponse (makeCab (kelm::kCabHD, Cab::tlm103, 0.3));

    struct Case
    {
        double l57, lRib, l103;
        double w57, wRib, w103; // expected contributions
    };
    // Expected weights: a mic at or below -59.5 dB drops out, and each remaining mic's linear gain
    // is divided by the number remaining. A lone mic at -6 dB therefore keeps its gain of
    // 10^(-6/20), about 0.501, instead of being raised back to 1.
    const double g6 = std::pow (10.0, -6.0 / 20.0);
    const double g594 = std::pow (10.0, -59.4 / 20.0);
    const Case cases[] = {
        { 0.0, -59.5, -59.5, 1.0, 0.0, 0.0 },             // two dropped: the SM57 alone
        { -60.0, 0.0, -80.0, 0.0, 1.0, 0.0 },             // below the limit drops too
        { 0.0, 0.0, -59.5, 0.5, 0.5, 0.0 },               // two at 0 dB averaged
        { 0.0, 0.0, 0.0, 1.0 / 3, 1.0 / 3, 1.0 / 3 },     // three averaged
        { -6.0, -59.5, -59.5, g6, 0.0, 0.0 },             // not scaled up: 6 dB down
        { -59.4, -59.5, -59.5, g594, 0.0, 0.0 },          // just above the limit still counts
        { -59.5, -59.5, -59.5, 0.0, 0.0, 0.0 },           // all dropped: silence
    };
    for (const Case& c : cases)
    {
        const auto mixed = impulseResponse (makeCab (kelm::kCabHD, Cab::mix, 0.3, c.l57, c.lRib, c.l103));
        // Every seventh sample is compared to within 1e-12, leaving room for rounding in the
        // weighted sum.
        for (size_t i = 0; i < mixed.size(); i += 7)
        {
            const double expected = c.w57 * sm57[i] + c.wRib * ribbon[i] + c.w103 * tlm[i];
            ASSERT_NEAR (mixed[i], expected, 1e-12) << "levels " << c.l57 << " " << c.lRib << " " << c.l103;
        }
    }
    // A single microphone left in the mix is that microphone, bit for bit.
    EXPECT_EQ (impulseResponse (makeCab (kelm::kCabHD, Cab::mix, 0.3, -90.0, 0.0, -59.5)), ribbon);
}

TEST (CabTest, LowHostRateStaysStable)
{
    // At a 16 kHz host rate, every sample of a 16000-sample response must be finite, and the
    // magnitudes of its last 1000 samples must sum to under 1e-9.
    const auto ir = impulseResponse (makeCab (kelm::kCabMT, Cab::tlm103, 0.5, 0, 0, 0, 16000.0), 16000);
    double tail = 0.0;
    for (size_t i = 15000; i < ir.size(); ++i)
        tail += std::abs (ir[i]);
    for (double v : ir)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_LT (tail, 1e-9);
}

TEST (CabTest, SetSkipsUnchangedArgumentsAndRecomputesAfterSpecChange)
{
    Cab c = makeCab (kelm::kCabHD, Cab::sm57, 0.3);
    const double levels[3] = { 0.0, 0.0, 0.0 };
    const auto before = impulseResponse (c);
    // Writing spec directly does not invalidate the cab, so set with unchanged arguments keeps the
    // old filters and the response matches exactly. setSpec does invalidate, so the same set call
    // then rebuilds them.
    c.spec = kelm::sizedCab (kelm::kCabHD, 2, 0); // without invalidation: no recompute
    c.set (kFs, Cab::sm57, 0.3, levels);
    EXPECT_EQ (impulseResponse (c), before);
    c.setSpec (kelm::sizedCab (kelm::kCabHD, 2, 0));
    c.set (kFs, Cab::sm57, 0.3, levels);
    EXPECT_NE (impulseResponse (c), before);
}

TEST (CabTest, RecoversFromNonFiniteInput)
{
    Cab hit = makeCab (kelm::kCabHD, Cab::mix, 0.3);
    Cab fresh = makeCab (kelm::kCabHD, Cab::mix, 0.3);
    for (int i = 0; i < 100; ++i)
        hit.process (std::sin (0.05 * i));
    const double burst[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() };
    // The burst is NaN, +inf, -inf, then NaN again.
    for (double b : burst)
        hit.process (b);
    for (int i = 0; i < 2000; ++i)
    {
        const double x = std::sin (0.031 * i);
        const double y = hit.process (x);
        ASSERT_TRUE (std::isfinite (y));
        // The fresh cab has had no input at all, so equality from the first sample means the burst
        // left none of the earlier sine in the hit cab.
        ASSERT_EQ (y, fresh.process (x)); // the state restarted from zero
    }
}
