#include "Oversampling.h"
#include "tube/HalfBand2x.h"

#include "CircuitTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

constexpr double kPi = 3.14159265358979323846;

// Host-rate chain: up-sampler, optionally the two-times step around an identity circuit, decimator.
struct Chain
{
    kelm::Upsampler up;
    kelm::Decimator4x down;
    kelm::tube::HalfBand2x halfBand;
    bool withHalfBand = false;

    double process (double x)
    {
        double sub[4];
        up.process (x, sub);
        if (withHalfBand)
            for (double& s : sub)
                s = halfBand.process (s, [] (double v) { return v; });
        return down.process (sub);
    }
};

// Delay in host samples of the chain for a slow sine, from the phase of the settled output.
double sineDelay (Chain& chain, double cyclesPerSample)
{
    const int settle = 400, n = 4000;
    double c = 0.0, s = 0.0;
    for (int i = 0; i < settle + n; ++i)
    {
        const double w = 2.0 * kPi * cyclesPerSample * i;
        const double y = chain.process (std::sin (w));
        if (i >= settle)
        {
            s += y * std::sin (w);
            c += y * std::cos (w);
        }
    }
    // y = A sin(w - phi) -> s ~ A/2 cos(phi), c ~ -A/2 sin(phi); the slow sine keeps phi
    // below one period, so it is taken in [0, 2 pi).
    double phi = std::atan2 (-c, s);
    if (phi < 0.0)
        phi += 2.0 * kPi;
    return phi / (2.0 * kPi * cyclesPerSample);
}

TEST (Oversampling, PrototypeIsSymmetricWithUnitPhases)
{
    const double* h = kelm::firCoeffs();
    EXPECT_EQ (h, kelm::firCoeffs()); // one table for the process lifetime
    double total = 0.0;
    for (int i = 0; i < 128; ++i)
    {
        EXPECT_NEAR (h[i], h[127 - i], 1e-16) << i;
        total += h[i];
    }
    EXPECT_NEAR (total, 1.0, 1e-14);
    for (int p = 0; p < 4; ++p)
    {
        double phase = 0.0;
        for (int k = 0; k < 32; ++k)
            phase += 4.0 * h[p + 4 * k];
        EXPECT_NEAR (phase, 1.0, 3e-5) << "phase " << p;
    }
}

TEST (Oversampling, HalfBandTapsAreHalfBand)
{
    kelm::tube::HalfBand2x hb;
    double total = 0.0;
    for (int i = 0; i < 31; ++i)
    {
        EXPECT_NEAR (hb.tap (i), hb.tap (30 - i), 1e-16) << i;
        if (i % 2 == 1 && i != 15)
            EXPECT_NEAR (hb.tap (i), 0.0, 1e-15) << i;
        total += hb.tap (i);
    }
    EXPECT_NEAR (total, 1.0, 1e-14);
    EXPECT_GT (hb.tap (15), 0.49);
    EXPECT_EQ (kelm::CircuitTestAccess::upPosition (hb), 0);
    EXPECT_EQ (kelm::CircuitTestAccess::downPosition (hb), 0);
}

TEST (Oversampling, ConstantPassesUpAndDownUnchanged)
{
    for (bool withHalfBand : { false, true })
    {
        Chain chain;
        chain.withHalfBand = withHalfBand;
        double sub[4];
        kelm::Upsampler up;
        for (int i = 0; i < 100; ++i)
            up.process (0.7, sub);
        for (double s : sub)
            EXPECT_NEAR (s, 0.7, 0.7 * 3e-5);

        double y = 0.0;
        for (int i = 0; i < 200; ++i)
            y = chain.process (0.7);
        EXPECT_NEAR (y, 0.7, 0.7 * 3e-5) << "half-band " << withHalfBand;
    }
}

TEST (Oversampling, ImpulsePeaksWhereTheFiltersPutIt)
{
    // Up-sampler and decimator: the combined response is symmetric about host sample 31
    // (127 sub-samples of filter delay, sampled at the decimator's fourth phase).
    Chain chain;
    std::vector<double> y;
    for (int i = 0; i < 80; ++i)
        y.push_back (chain.process (i == 0 ? 1.0 : 0.0));
    int peak = 0;
    for (int i = 1; i < 80; ++i)
        if (y[(size_t) i] > y[(size_t) peak])
            peak = i;
    EXPECT_EQ (peak, 31);
    for (int j = 1; j <= 31; ++j)
        EXPECT_NEAR (y[(size_t) (31 + j)], y[(size_t) (31 - j)], 1e-15) << j;

    // With the two-times step the peak moves by the half-band pair's 14.5 sub-samples.
    Chain chain2;
    chain2.withHalfBand = true;
    std::vector<double> y2;
    for (int i = 0; i < 80; ++i)
        y2.push_back (chain2.process (i == 0 ? 1.0 : 0.0));
    int peak2 = 0;
    for (int i = 1; i < 80; ++i)
        if (y2[(size_t) i] > y2[(size_t) peak2])
            peak2 = i;
    EXPECT_GE (peak2, 34);
    EXPECT_LE (peak2, 35);
}

TEST (Oversampling, GroupDelayOfTheChains)
{
    // The measured delays are a little shorter than the 32 and 36 samples the plug-in reports.
    for (double f : { 0.002, 0.005, 0.02 })
    {
        Chain chain;
        EXPECT_NEAR (sineDelay (chain, f), 31.0, 1e-3) << f;
        Chain chain2;
        chain2.withHalfBand = true;
        EXPECT_NEAR (sineDelay (chain2, f), 34.625, 0.02) << f;
    }
}

TEST (Oversampling, ClearRestartsFromSilence)
{
    Chain chain;
    chain.withHalfBand = true;
    for (int i = 0; i < 50; ++i)
        chain.process (1.0);
    chain.up.clear();
    chain.down.clear();
    chain.halfBand.reset();
    EXPECT_EQ (chain.up.pos, 0);
    EXPECT_EQ (chain.down.pos, 0);
    EXPECT_EQ (chain.process (0.0), 0.0);
}

} // namespace
