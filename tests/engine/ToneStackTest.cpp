/*
 * Tests TMBStack, a third-order IIR filter with coefficients b0 to b3 and a1 to a3: prepare takes
 * seven component values and a sample rate, and set computes the coefficients from three pot
 * positions. The helpers here evaluate the magnitude response straight from the coefficients and
 * check the poles with the Jury conditions. The tests cover stability over a grid of knob settings
 * at oversampled rates, that each knob raises its own band, that set recomputes only when a pot
 * changes, and how pots outside 0 to 1 are treated.
 */
#include "tube/ToneStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <complex>

namespace
{

using kelm::tube::TMBStack;

constexpr double kPi = 3.14159265358979323846;

struct Components
{
    const char* name;
    double r1, r2, r3, r4, c1, c2, c3;
};

// Each row is passed to prepare in this order: r1 to r4, then c1 to c3.
const Components kStacks[] = {
    { "HD15", 220e3, 1e6, 22e3, 33e3, 470e-12, 22e-9, 22e-9 },
    { "MT15 clean", 250e3, 1e6, 25e3, 56e3, 250e-12, 20e-9, 20e-9 },
    { "MT15 lead", 250e3, 1e6, 25e3, 33e3, 470e-12, 22e-9, 22e-9 },
};

// Five positions per pot give 125 settings for each stack and rate.
const double kKnobGrid[] = { 0.0, 0.25, 0.5, 0.75, 1.0 };

TMBStack preparedStack (const Components& c, double fs)
{
    TMBStack s;
    s.prepare (c.r1, c.r2, c.r3, c.r4, c.c1, c.c2, c.c3, fs);
    return s;
}

double gainDb (const TMBStack& s, double f)
{
    // z1 is z to the minus one on the unit circle, so num / den is the transfer function at
    // frequency f for the stack's own rate.
    const std::complex<double> z1 = std::polar (1.0, -2.0 * kPi * f / s.fs);
    const std::complex<double> z2 = z1 * z1, z3 = z2 * z1;
    const std::complex<double> num = s.b0 + s.b1 * z1 + s.b2 * z2 + s.b3 * z3;
    const std::complex<double> den = 1.0 + s.a1 * z1 + s.a2 * z2 + s.a3 * z3;
    return 20.0 * std::log10 (std::abs (num / den));
}

// Jury test: every root of z^3 + a1 z^2 + a2 z + a3 lies inside the unit circle.
bool polesInsideUnitCircle (const TMBStack& s)
{
    // p1 is the denominator at z = 1 and pm1 at z = -1; for a cubic both must be positive and
    // negative respectively, and the last two conditions are the remaining Jury rows.
    const double p1 = 1.0 + s.a1 + s.a2 + s.a3;
    const double pm1 = -1.0 + s.a1 - s.a2 + s.a3;
    return p1 > 0.0 && -pm1 > 0.0 && std::abs (s.a3) < 1.0
        && std::abs (s.a3 * s.a3 - 1.0) > std::abs (s.a3 * s.a1 - s.a2);
}

TEST (ToneStack, StableAtEveryKnobSetting)
{
    for (const auto& c : kStacks)
        for (double fs : { 176400.0, 192000.0, 352800.0, 384000.0 })
        {
            TMBStack s = preparedStack (c, fs);
            for (double t : kKnobGrid)
                for (double m : kKnobGrid)
                    for (double b : kKnobGrid)
                    {
                        s.set (t, m, b);
                        EXPECT_TRUE (polesInsideUnitCircle (s)) << c.name << " fs " << fs << " t " << t << " m " << m << " b " << b;
                        // The numerator sum is the response at z = 1, so zero means DC is blocked.
                        EXPECT_NEAR (s.b0 + s.b1 + s.b2 + s.b3, 0.0, 1e-12); // no DC through the network
                        EXPECT_GT (gainDb (s, 1000.0), -40.0); // zero pots still pass signal
                    }
        }

    // The impulse response dies away, also with all pots at zero.
    for (const auto& c : kStacks)
    {
        TMBStack s = preparedStack (c, 384000.0);
        s.set (0.0, 0.0, 0.0);
        // 2^18 samples is about 0.68 s at 384 kHz; only the last 999 samples count toward the
        // tail.
        double y = s.process (1.0), tail = 0.0;
        for (int i = 1; i < 1 << 18; ++i)
        {
            y = s.process (0.0);
            if (i > (1 << 18) - 1000)
                tail = std::max (tail, std::abs (y));
        }
        EXPECT_LT (tail, 1e-12) << c.name;
    }
}

TEST (ToneStack, EachKnobMovesItsBand)
{
    // Bass lifts 40 Hz, middle lifts 700 Hz, treble lifts 8 kHz, whatever the other two knobs.
    struct Knob
    {
        const char* name;
        double band;
    };
    const Knob knobs[] = { { "treble", 8000.0 }, { "mid", 700.0 }, { "bass", 40.0 } };
    for (const auto& c : kStacks)
    {
        TMBStack s = preparedStack (c, 384000.0);
        for (int k = 0; k < 3; ++k)
            for (double u : kKnobGrid)
                for (double v : kKnobGrid)
                {
                    double previous = -1e9;
                    for (double x : kKnobGrid)
                    {
                        // Pots are in the order treble, mid, bass; knob k sweeps x while the other
                        // two take u and v.
                        const double pots[3] = { k == 0 ? x : u, k == 1 ? x : (k == 0 ? u : v), k == 2 ? x : v };
                        s.set (pots[0], pots[1], pots[2]);
                        const double g = gainDb (s, knobs[k].band);
                        // Every step up the grid must raise the band's gain by more than 0.05 dB,
                        // so the rise is strict at every setting of the other two knobs.
                        EXPECT_GT (g, previous + 0.05) << c.name << " " << knobs[k].name << " at " << x;
                        previous = g;
                    }
                }
    }
}

TEST (ToneStack, SetRecomputesOnlyOnChange)
{
    TMBStack s = preparedStack (kStacks[0], 384000.0);
    s.set (0.5, 0.5, 0.5);
    const double b0 = s.b0;
    s.process (1.0);
    const double s1 = s.s1;

    // set remembers the last pots: with the same three values it writes nothing, so a value poked
    // into b0 survives, and the filter state s1 is left as it is.
    s.b0 = 123.0; // a skipped set leaves even a foreign value alone
    s.set (0.5, 0.5, 0.5);
    EXPECT_EQ (s.b0, 123.0);
    EXPECT_EQ (s.s1, s1);

    for (int which = 0; which < 3; ++which)
    {
        s.set (0.5, 0.5, 0.5);
        s.b0 = 123.0;
        s.a3 = 123.0;
        s.set (which == 0 ? 0.6 : 0.5, which == 1 ? 0.6 : 0.5, which == 2 ? 0.6 : 0.5);
        EXPECT_NE (s.b0, 123.0) << which;
        EXPECT_NE (s.a3, 123.0) << which;
        EXPECT_EQ (s.s1, s1); // state carries across coefficient changes
    }
    s.set (0.5, 0.5, 0.5);
    // Returning to the first pots gives the same coefficients, so a recompute depends only on the
    // pots and the prepared components.
    EXPECT_EQ (s.b0, b0);

    // Preparation forces the next set to recompute.
    s.b0 = 123.0;
    s.prepare (kStacks[0].r1, kStacks[0].r2, kStacks[0].r3, kStacks[0].r4, kStacks[0].c1, kStacks[0].c2, kStacks[0].c3, 384000.0);
    EXPECT_EQ (s.s1, 0.0);
    s.set (0.5, 0.5, 0.5);
    EXPECT_EQ (s.b0, b0);
}

TEST (ToneStack, OutOfRangePotsActAsTheirLimits)
{
    auto coefficients = [] (double t, double m, double b) {
        TMBStack s = preparedStack (kStacks[2], 384000.0);
        s.set (t, m, b);
        return std::array<double, 7> { s.b0, s.b1, s.b2, s.b3, s.a1, s.a2, s.a3 };
    };
    EXPECT_EQ (coefficients (1.7, 3.0, 2.0), coefficients (1.0, 1.0, 1.0));
    // The mid pot acts as 0.001 at and below zero, while treble below zero acts as 0.
    EXPECT_EQ (coefficients (-0.5, -1.0, 0.3), coefficients (0.0, 0.001, 0.3));
    EXPECT_EQ (coefficients (0.3, 0.0, 0.3), coefficients (0.3, 0.001, 0.3));
    const auto atZero = coefficients (0.2, 0.4, 0.0);
    const auto below = coefficients (0.2, 0.4, -3.0);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NEAR (below[i], atZero[i], 1e-12 * (1.0 + std::abs (atZero[i])));
}

} // namespace
