/*
 * Tests the BlueSky stereo reverb by feeding it one sample at a time at four times 44.1 kHz and
 * measuring its wet output. makeReverb prepares the reverb, sets its parameters and calls
 * snapToTargets before any audio runs. impulseTail removes the dry share to leave only the wet
 * signal, and energy and onset measure that signal in time windows. The tests cover how the tail
 * grows and decays, pre-delay, stability at maximum decay, the spring's stereo spread, off and
 * zero-mix behaviour, recovery from non-finite input and buffer sizes at a high rate.
 */
#include "BlueSkyReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using kelm::BlueSky;

namespace
{
constexpr double kRate = 4 * 44100.0;

// The helper takes type first and tone before mix, but setParams takes on, decay, pre, mix, tone,
// type, so the arguments are reordered in the call.
BlueSky makeReverb (int type, double decay, double pre = 0.0, double tone = 5.0, double mix = 10.0, bool on = true)
{
    BlueSky b;
    b.prepare (kRate);
    b.setParams (on, decay, pre, mix, tone, type);
    b.snapToTargets();
    return b;
}

struct Wet
{
    std::vector<double> left, right;
};

// Wet outputs (dry part removed) for a unit impulse on both inputs.
Wet impulseTail (BlueSky& b, double seconds)
{
    const auto n = static_cast<size_t> (seconds * kRate);
    Wet w;
    w.left.resize (n);
    w.right.resize (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double x = i == 0 ? 1.0 : 0.0;
        b.process (x, x);
        // The dry share x * (1 - b.mix / 2) uses the mix value the reverb stores. Only sample 0
        // has input, so every later sample is wet as it stands.
        w.left[i] = b.outL - x * (1.0 - b.mix / 2.0);
        w.right[i] = b.outR - x * (1.0 - b.mix / 2.0);
    }
    return w;
}

double energy (const std::vector<double>& v, double fromS, double toS)
{
    double e = 0.0;
    // Second-based bounds are truncated to sample indices and clipped to the vector's length, so a
    // window that runs past the end just sums fewer samples.
    for (auto i = static_cast<size_t> (fromS * kRate); i < static_cast<size_t> (toS * kRate) && i < v.size(); ++i)
        e += v[i] * v[i];
    return e;
}

// Returns the first non-zero index, or the vector's size when every sample is zero.
size_t onset (const std::vector<double>& v)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0)
            return i;
    return v.size();
}
} // namespace

// Late energy between 1.0 and 1.5 s must grow more than tenfold at each decay step. At decay 0,
// previous is 0, so that step only needs some late energy above zero.
TEST (BlueSkyReverbTest, TailGrowsWithDecay)
{
    for (int type : { BlueSky::room, BlueSky::plate, BlueSky::spring })
    {
        double previous = 0.0;
        for (double decay : { 0.0, 3.0, 6.0, 10.0 })
        {
            BlueSky b = makeReverb (type, decay);
            const Wet w = impulseTail (b, 1.5);
            const double late = energy (w.left, 1.0, 1.5) + energy (w.right, 1.0, 1.5);
            EXPECT_GT (late, previous * 10.0) << "type " << type << " decay " << decay;
            previous = late;
        }
    }
}

TEST (BlueSkyReverbTest, DecayTimeFollowsTheKnob)
{
    // Plate at decay 5: RT = 0.3 x 33^0.5 s = 1.72 s, i.e. 60 dB of energy per RT.
    BlueSky b = makeReverb (BlueSky::plate, 5.0, 0.0, 10.0);
    const Wet w = impulseTail (b, 2.2);
    // Energy falls 60 dB per RT. Windows centred 1.0 s apart should therefore differ by about 60 /
    // 1.723 = 34.8 dB, with 6 dB of slack.
    const double rt = 0.3 * std::sqrt (33.0);
    const double drop = 10.0 * std::log10 (energy (w.left, 0.4, 0.6) / energy (w.left, 1.4, 1.6));
    EXPECT_NEAR (drop, 60.0 / rt, 6.0);
}

TEST (BlueSkyReverbTest, PreDelayShiftsTheOnset)
{
    BlueSky dry = makeReverb (BlueSky::plate, 4.0, 0.0);
    BlueSky pre = makeReverb (BlueSky::plate, 4.0, 5.0); // 0.1 s
    const size_t a = onset (impulseTail (dry, 0.3).left);
    const size_t b = onset (impulseTail (pre, 0.3).left);
    // The two onsets must differ by exactly 0.1 * 176400 = 17640 samples.
    EXPECT_EQ (b - a, static_cast<size_t> (0.1 * kRate));
    // The allpasses pass part of their input at once, so the first wet sample comes
    // after the shortest line (29.7 ms) plus the pre-delay.
    EXPECT_NEAR (static_cast<double> (a), 0.0297 * kRate, 2.0);
}

TEST (BlueSkyReverbTest, StableAtMaximumDecayForEveryType)
{
    for (int type : { BlueSky::room, BlueSky::plate, BlueSky::spring })
        for (double tone : { 0.0, 10.0 })
        {
            BlueSky b = makeReverb (type, 10.0, 10.0, tone);
            std::vector<double> out;
            const auto n = static_cast<size_t> (8.0 * kRate);
            out.reserve (n);
            // A linear congruential generator. The top 24 bits divided by 2^23, minus 1, give
            // noise in [-1, 1) for the first half second; silence follows.
            uint32_t seed = 1;
            double peak = 0.0;
            for (size_t i = 0; i < n; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                const double x = i < static_cast<size_t> (0.5 * kRate) ? (seed >> 8) / 8388608.0 - 1.0 : 0.0;
                b.process (x, x);
                ASSERT_TRUE (std::isfinite (b.outL) && std::isfinite (b.outR));
                peak = std::max (peak, std::abs (b.outL));
                // Half of the input is removed as the dry part before the energy windows are
                // measured.
                out.push_back (b.outL - 0.5 * x);
            }
            EXPECT_LT (peak, 20.0) << "type " << type;
            // Still ringing, but on its way down.
            const double early = energy (out, 1.0, 2.0), late = energy (out, 7.0, 8.0);
            // The last second must hold under a tenth of the energy between 1 and 2 s, yet stay
            // above zero: the tail decays without blowing up or being cut off.
            EXPECT_LT (late, early * 0.1) << "type " << type;
            EXPECT_GT (late, 0.0) << "type " << type;
        }
}

TEST (BlueSkyReverbTest, SpringRightIsMostlyTheDispersedLeft)
{
    BlueSky b = makeReverb (BlueSky::spring, 5.0);
    const Wet w = impulseTail (b, 1.0);
    // num / den is the least-squares gain of the right channel on the left. A value between 0.7
    // and 0.9 means the right carries most of the left's shape, but not all of it.
    double num = 0.0, den = 0.0;
    for (size_t i = 0; i < w.left.size(); ++i)
    {
        num += w.left[i] * w.right[i];
        den += w.left[i] * w.left[i];
    }
    EXPECT_GT (num / den, 0.7);
    EXPECT_LT (num / den, 0.9);
}

TEST (BlueSkyReverbTest, OffStopsTheInputAndMixZeroPassesDry)
{
    BlueSky off = makeReverb (BlueSky::plate, 6.0, 0.0, 5.0, 10.0, false);
    const Wet w = impulseTail (off, 0.2);
    // With the reverb off, the output left after removing the dry share must be exactly zero, not
    // merely small.
    EXPECT_EQ (energy (w.left, 0.0, 0.2) + energy (w.right, 0.0, 0.2), 0.0);

    BlueSky zero = makeReverb (BlueSky::plate, 6.0, 0.0, 5.0, 0.0);
    // At mix 0, each output must equal its own input bit for bit, including the quieter, different
    // right input.
    for (int i = 0; i < 20000; ++i)
    {
        const double a = std::sin (0.01 * i), b = 0.3 * std::cos (0.007 * i);
        zero.process (a, b);
        ASSERT_EQ (zero.outL, a);
        ASSERT_EQ (zero.outR, b);
    }
}

TEST (BlueSkyReverbTest, SurvivesNonFiniteBursts)
{
    for (int type : { BlueSky::room, BlueSky::plate, BlueSky::spring })
    {
        BlueSky b = makeReverb (type, 10.0);
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        for (int i = 0; i < 1000; ++i)
            b.process (std::sin (0.01 * i), 0.0);
        // Each bad value is held for 200 samples. Finiteness is only checked after two further
        // zero samples, so outputs during and just after the burst may be non-finite.
        for (double x : { nan, inf, -inf, 1e308, -1e308 })
            for (int i = 0; i < 200; ++i)
                b.process (x, x);
        for (int i = 0; i < 2; ++i)
            b.process (0.0, 0.0);
        for (int i = 0; i < static_cast<int> (0.3 * kRate); ++i)
        {
            b.process (0.1 * std::sin (0.02 * i), 0.0);
            ASSERT_TRUE (std::isfinite (b.outL) && std::isfinite (b.outR)) << "type " << type << " at " << i;
        }
    }
}

TEST (BlueSkyReverbTest, BuffersScaleWithTheRate)
{
    BlueSky b;
    b.prepare (4 * 192000.0);
    // Exact sizes at 4 x 192 kHz = 768 kHz, read straight from the members lines, preDelayLine and
    // diffusers.
    EXPECT_EQ (b.lines[0].size, 53768);
    EXPECT_EQ (b.preDelayLine.size, 161288);
    EXPECT_EQ (b.diffusers[2].delay, 9754); // 12.7 ms at 768 kHz
}
