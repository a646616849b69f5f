/*
 * Tests the Timeline delay by preparing it at a pedal rate, setting its parameters, snapping the
 * smoothed values to their targets and then feeding it impulses or signals while reading outL and
 * outR. The impulse helper removes the dry path, so what it returns is only the wet output, and
 * the other helpers find or add up the echoes in it. The cases cover the delay time from the knob
 * or the tempo, when echoes arrive, how the feedback decays, ping-pong, the mix and on switch,
 * gliding time changes, recovery after non-finite input and the line sizes.
 */
#include "Timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using kelm::Timeline;

namespace
{
// Every sample count below scales from this rate: 100 ms is 19200 samples.
constexpr double kRate = 192000.0; // pedal rate at a 48 kHz host rate

struct DelaySetup
{
    bool on = true;
    double timeMs = 100.0;
    double repeats = 0.0;
    double mix = 10.0;
    double filter = 10.0;
    double mod = 0.0;
    bool ping = false;
};

// snapToTargets makes the test start at the set values instead of gliding toward them;
// TimeChangeGlides calls setParams again without it to watch the glide.
Timeline makeDelay (const DelaySetup& s, double rate = kRate)
{
    Timeline t;
    t.prepare (rate);
    t.setParams (s.on, s.timeMs, s.repeats, s.mix, s.filter, s.mod, s.ping);
    t.snapToTargets();
    return t;
}

struct Run
{
    std::vector<double> left, right;
};

// A unit impulse on the given inputs at sample 0, then silence; the dry part is removed.
Run impulse (Timeline& t, int n, double inL = 1.0, double inR = 1.0)
{
    Run r;
    r.left.resize (static_cast<size_t> (n));
    r.right.resize (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        const double a = i == 0 ? inL : 0.0, b = i == 0 ? inR : 0.0;
        t.process (a, b);
        // t.mix is the member's own value, not the knob: at knob 10 the dry gain 1 - t.mix / 2 is
        // 0.5 (MixAndOnSwitch sees 0.8 come out as 0.4), and at knob 0 it is 1. Subtracting that
        // dry part leaves only the wet signal.
        r.left[static_cast<size_t> (i)] = t.outL - a * (1.0 - t.mix / 2.0);
        r.right[static_cast<size_t> (i)] = t.outR - b * (1.0 - t.mix / 2.0);
    }
    return r;
}

// The comparison is strict, and v.size() means nothing exceeds the threshold, so callers compare
// against the size to check that there is no echo at all.
size_t firstAbove (const std::vector<double>& v, double threshold, size_t from = 0)
{
    for (size_t i = from; i < v.size(); ++i)
        if (std::abs (v[i]) > threshold)
            return i;
    return v.size();
}

// Stops at the end of v, so a window that runs past the render adds up only what is there.
double sum (const std::vector<double>& v, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to && i < v.size(); ++i)
        s += v[i];
    return s;
}
} // namespace

TEST (TimelineDelayTest, DelayTimeFromKnobOrTempo)
{
    struct Case
    {
        bool sync;
        int div;
        double bpm, timeMs, expected;
    };
    // Division indices as the cases use them: 0 whole, 4 quarter, 5 dotted quarter, 7 eighth, 13
    // thirty-second. Tempos of 0 and 1 bpm both give the 120 bpm result, not a clamped 4000 ms.
    const Case cases[] = {
        { false, 4, 120.0, 380.0, 380.0 },
        { false, 4, 120.0, 10.0, 60.0 },     // knob range 60..1500 ms
        { false, 4, 120.0, 9000.0, 1500.0 },
        { true, 4, 120.0, 380.0, 500.0 },    // 1/4 at 120 bpm
        { true, 7, 120.0, 380.0, 250.0 },    // 1/8
        { true, 5, 100.0, 380.0, 900.0 },    // dotted 1/4 at 100 bpm
        { true, 0, 60.0, 380.0, 4000.0 },    // whole note at 60 bpm: the longest time
        { true, 0, 30.0, 380.0, 4000.0 },    // 8000 ms clamped
        { true, 13, 300.0, 380.0, 25.0 },    // 1/32 at 300 bpm
        { true, 13, 900.0, 380.0, 20.0 },    // clamped to 20 ms
        { true, 4, 0.0, 380.0, 500.0 },      // no tempo: 120 bpm
        { true, 4, 1.0, 380.0, 500.0 },
        { true, 99, 120.0, 380.0, 62.5 },    // division index clamped to 1/32
    };
    for (const Case& c : cases)
        EXPECT_NEAR (Timeline::delayTimeMs (c.sync, c.div, c.bpm, c.timeMs), c.expected, 1e-9)
            << "sync " << c.sync << " div " << c.div << " bpm " << c.bpm;
}

TEST (TimelineDelayTest, EchoArrivesAfterTheDelayTime)
{
    for (double ms : { 60.0, 500.0 })
    {
        DelaySetup s;
        s.timeMs = ms;
        Timeline t = makeDelay (s);
        const auto r = impulse (t, static_cast<int> (0.6 * kRate));
        // For 500 ms this is 96000 samples; the echo must land within 1.5 samples of it, and the
        // right one near 98880.
        const double d = ms * kRate / 1000.0;
        const size_t left = firstAbove (r.left, 0.5);
        EXPECT_NEAR (static_cast<double> (left), d, 1.5) << ms << " ms";
        EXPECT_NEAR (r.left[left], 1.0, 1e-12); // the wet tap is unfiltered
        // Without ping-pong the right repeat comes 3 % later.
        EXPECT_NEAR (static_cast<double> (firstAbove (r.right, 0.4)), 1.03 * d, 1.5) << ms << " ms";
        // Nothing above 1e-12 comes before the first echo, so the wet output is silent until then.
        EXPECT_EQ (firstAbove (r.left, 1e-12), left);
    }
}

TEST (TimelineDelayTest, SyncedQuarterAt120BpmIs500Ms)
{
    DelaySetup s;
    s.timeMs = Timeline::delayTimeMs (true, 4, 120.0, 380.0);
    Timeline t = makeDelay (s);
    const auto r = impulse (t, static_cast<int> (0.6 * kRate));
    // The tolerance is two samples at the pedal rate.
    EXPECT_NEAR (static_cast<double> (firstAbove (r.left, 0.5)) / kRate, 0.5, 2.0 / kRate);
}

// With the longest synced time, no ping-pong and full modulation the right read is the
// farthest any read goes: 4 s x 1.03 plus 4 ms. It must land there, not wrap around.
TEST (TimelineDelayTest, LongestRightRepeatDoesNotWrap)
{
    // These are the pedal rates for 44.1 kHz and 48 kHz hosts; the render of 4.2 s reaches past
    // the farthest read of 4.124 s.
    for (double rate : { 4 * 44100.0, 4 * 48000.0 })
    {
        DelaySetup s;
        s.timeMs = Timeline::delayTimeMs (true, 0, 60.0, 380.0);
        s.mod = 10.0;
        Timeline t = makeDelay (s, rate);
        const auto r = impulse (t, static_cast<int> (4.2 * rate));
        const double rightAt = static_cast<double> (firstAbove (r.right, 1e-9)) / rate;
        EXPECT_GT (rightAt, 4.12 - 0.001) << rate;
        EXPECT_LT (rightAt, 4.124 + 0.001) << rate;
        // A unit impulse whose echo adds up to almost 1 shows that the repeat was not cut short or
        // split by the wrap.
        EXPECT_GT (sum (r.right, 0, r.right.size()), 0.99); // the whole echo arrives
        const double leftAt = static_cast<double> (firstAbove (r.left, 1e-9)) / rate;
        EXPECT_GT (leftAt, 4.0 - 0.001);
        EXPECT_LT (leftAt, 4.004 + 0.001);
    }
}

TEST (TimelineDelayTest, RepeatsDecayWithTheRepeatsKnob)
{
    // The feedback filters have unity gain at DC, so each repeat carries the previous one's
    // area times the feedback 0.92 x repeats / 10.
    const double d = 0.05 * kRate;
    for (double repeats : { 0.0, 3.0, 7.0, 10.0 })
    {
        DelaySetup s;
        s.timeMs = 50.0;
        s.repeats = repeats;
        s.filter = 3.0;
        Timeline t = makeDelay (s);
        // With d of 9600 samples, 4.5 d covers windows 1 to 3; each window starts 10 samples
        // before k d so that an echo at k d lies inside window k.
        const auto r = impulse (t, static_cast<int> (4.5 * d));
        const auto window = [&] (int k) {
            return sum (r.left, static_cast<size_t> (k * d - 10), static_cast<size_t> ((k + 1) * d - 10));
        };
        // For repeats 7, g is 0.644 and the third window must hold about 0.415; for repeats 0 the
        // second and third windows are empty.
        const double g = 0.092 * repeats;
        EXPECT_NEAR (window (1), 1.0, 1e-9);
        EXPECT_NEAR (window (2), g, 2e-3) << repeats;
        EXPECT_NEAR (window (3), g * g, 2e-3) << repeats;
    }
}

TEST (TimelineDelayTest, PingPongAlternatesSides)
{
    DelaySetup s;
    s.timeMs = 100.0;
    s.repeats = 8.0;
    s.ping = true;
    Timeline t = makeDelay (s);
    const double d = 0.1 * kRate;
    const auto r = impulse (t, static_cast<int> (4.5 * d));
    const auto energy = [] (const std::vector<double>& v, double from, double to) {
        double e = 0.0;
        for (auto i = static_cast<size_t> (from); i < static_cast<size_t> (to); ++i)
            e += v[i] * v[i];
        return e;
    };
    for (int k = 1; k <= 3; ++k)
    {
        const double from = k * d - 10, to = (k + 1) * d - 10;
        // Odd repeats belong on the left and even ones on the right; the other side must hold
        // exactly zero, not just be quieter.
        const bool onLeft = k % 2 == 1;
        const double loud = energy (onLeft ? r.left : r.right, from, to);
        const double quiet = energy (onLeft ? r.right : r.left, from, to);
        EXPECT_GT (loud, 1e-4) << "repeat " << k;
        EXPECT_EQ (quiet, 0.0) << "repeat " << k;
    }
}

TEST (TimelineDelayTest, MixAndOnSwitch)
{
    {
        DelaySetup s;
        s.mix = 0.0;
        s.repeats = 9.0;
        Timeline t = makeDelay (s);
        // At mix 0 the output equals the input bit for bit, even with heavy repeats set.
        for (int i = 0; i < 50000; ++i)
        {
            const double a = std::sin (0.01 * i), b = std::cos (0.013 * i);
            const auto [l, r] = t.process (a, b);
            ASSERT_EQ (l, a);
            ASSERT_EQ (r, b);
        }
    }
    {
        // Off: the dry part is still scaled by the mix and nothing enters the lines.
        DelaySetup s;
        s.on = false;
        s.mix = 10.0;
        Timeline t = makeDelay (s);
        const auto r = impulse (t, static_cast<int> (0.3 * kRate));
        EXPECT_EQ (t.outL, 0.0);
        EXPECT_EQ (firstAbove (r.left, 0.0), r.left.size());
        Timeline t2 = makeDelay (s);
        t2.process (0.8, 0.8);
        // The dry gain of 0.5 at mix 10 holds even with the delay switched off.
        EXPECT_EQ (t2.outL, 0.4);
    }
}

TEST (TimelineDelayTest, TimeChangeGlides)
{
    DelaySetup s;
    s.timeMs = 100.0;
    Timeline t = makeDelay (s);
    t.setParams (true, 300.0, 0.0, 10.0, 10.0, 0.0, false);
    for (int i = 0; i < static_cast<int> (0.15 * kRate); ++i)
        t.process (0.0, 0.0);
    // After one time constant the delay has covered about 63 % of the way.
    EXPECT_NEAR (t.delay / kRate, 0.1 + 0.2 * (1.0 - std::exp (-1.0)), 1e-3);
}

TEST (TimelineDelayTest, SurvivesNonFiniteBursts)
{
    DelaySetup s;
    // 60 ms is the knob's shortest time.
    s.timeMs = 20.0 + 40.0;
    s.repeats = 10.0;
    s.mod = 10.0;
    s.ping = true;
    Timeline t = makeDelay (s);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 1000; ++i)
        t.process (std::sin (0.01 * i), 0.0);
    // Each value is fed for 300 samples; afterwards 0.5 s of ordinary signal must come out finite
    // on both sides.
    for (double b : { nan, inf, -inf, nan, 1e308, -1e308, 1e300 })
        for (int i = 0; i < 300; ++i)
            t.process (b, b);
    for (int i = 0; i < static_cast<int> (0.5 * kRate); ++i)
    {
        const auto [l, r] = t.process (0.1 * std::sin (0.02 * i), 0.0);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << i;
    }
}

TEST (TimelineDelayTest, LinesSizedForTheFarthestRead)
{
    // 4 s x 1.03 + 4 ms at the pedal rate, plus 8 samples.
    Timeline t;
    t.prepare (4 * 48000.0);
    // 4.124 s x 192000 is 791808 samples, plus 8 gives 791816.
    EXPECT_EQ (t.sizeL, 791816);
    EXPECT_EQ (t.sizeR, 791816);
    EXPECT_EQ (t.bufL.size(), 791816u);
}
