/*
 * Renders whole signals through KelmAmpEngine with the support helpers and checks behaviour seen
 * from outside: independence from block splitting, width and polarity, mono and true-stereo
 * routing, level matching, synced delay timing, fades when an amp is switched, float against
 * double processing, and the effect of prepare. It also covers non-finite input, the
 * impulse-response hook, latency per rate and per-input gates. In these renders the left output
 * carries the HD 15 side and the right the MT 15 side. Bit-exact claims are checked by comparing
 * fnv hashes of both outputs.
 */
#include "KelmAmpEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kelm;
using namespace kelm::enginetest;

namespace
{
constexpr double kRate = 48000.0;

// Energy above a one-pole 150 Hz low-pass, as the level match measures it.
double energyAbove150 (const std::vector<double>& x, size_t from, size_t to, double rate)
{
    const double k = 1.0 - std::exp (-2.0 * 3.14159265358979323846 * 150.0 / rate);
    double mean = 0.0, e = 0.0;
    for (size_t i = 0; i < to; ++i)
    {
        mean += k * (x[i] - mean);
        if (i >= from)
            e += (x[i] - mean) * (x[i] - mean);
    }
    return e / static_cast<double> (to - from);
}
} // namespace

TEST (KelmAmpEngine, OutputDoesNotDependOnChunking)
{
    // Parameters change from block to block (an amp switched off and on, pedals, matching),
    // in both routings; any split into chunks of at most 256 must give the same bits.
    const auto in = guitar (kRate, 1.5, 0.25);
    // A right input unlike the left (halved, then inverted, in 1000-sample cycles), so true stereo
    // has distinct channels.
    auto inR = in;
    for (size_t i = 0; i < inR.size(); ++i)
        inR[i] *= (i % 1000 < 500) ? 0.5 : -0.7;

    const auto paramsAt = [] (size_t pos)
    {
        Params p = everythingOn();
        p.gate = -70.0;
        // The HD 15 is off between samples 20000 and 50000, the MT 15 polarity flips at 30000, and
        // the width drops at 40000, so every change falls mid-render.
        p.hdOn = pos < 20000 || pos > 50000;
        p.mtPhase = pos > 30000;
        p.width = pos > 40000 ? 0.3 : 1.0;
        p.tlSync = true;
        p.isPlaying = true;
        // 2 beats per second is 120 bpm; the song position starts 0.3 beats before the song start.
        p.ppq = static_cast<double> (pos) / kRate * 2.0 - 0.3;
        return p;
    };

    for (bool stereo : { false, true })
    {
        auto a = makeEngine (kRate, paramsAt (0), stereo);
        auto b = makeEngine (kRate, paramsAt (0), stereo);
        const auto whole = render (*a, in, &inR, 700, paramsAt);
        uint32_t seed = 12345;
        // A linear congruential generator draws each chunk length as 1 + (seed >> 8) % 256, i.e.
        // 1..256, and the fixed seed makes the split repeatable.
        const auto ragged = render (*b, in, &inR, 700, paramsAt, [&seed] (size_t)
                                    {
                                        seed = seed * 1664525u + 1013904223u;
                                        return static_cast<int> (1 + (seed >> 8) % 256);
                                    });
        // ASSERT, because comparing the other measurements is pointless once the bits differ.
        ASSERT_EQ (fnv (whole.l, whole.r), fnv (ragged.l, ragged.r)) << "trueStereo " << stereo;
        EXPECT_GT (rms (whole.l, 0, whole.l.size()), 1e-3);
        EXPECT_GT (rms (whole.r, 0, whole.r.size()), 1e-3);
    }
}

TEST (KelmAmpEngine, WidthZeroGivesIdenticalSides)
{
    // Width 0 must give sides that are equal to the bit, not merely close.
    Params p;
    p.width = 0.0;
    auto e = makeEngine (kRate, p);
    const auto out = render (*e, guitar (kRate, 0.5), p);
    EXPECT_GT (rms (out.l, 0, out.l.size()), 1e-3);
    for (size_t i = 0; i < out.l.size(); ++i)
        ASSERT_EQ (out.l[i], out.r[i]) << i;
}

TEST (KelmAmpEngine, PolaritySwitchNegatesItsSide)
{
    const auto in = guitar (kRate, 0.5);
    Params p;
    auto e = makeEngine (kRate, p);
    const auto ref = render (*e, in, p);

    // Side 0 flips hdPhase and expects the left output negated; side 1 flips mtPhase and expects
    // the right. The other side must stay as in the reference.
    for (int side = 0; side < 2; ++side)
    {
        Params q = p;
        (side == 0 ? q.hdPhase : q.mtPhase) = true;
        auto f = makeEngine (kRate, q);
        const auto out = render (*f, in, q);
        const auto& flipped = side == 0 ? out.l : out.r;
        const auto& same = side == 0 ? out.r : out.l;
        const auto& refFlipped = side == 0 ? ref.l : ref.r;
        const auto& refSame = side == 0 ? ref.r : ref.l;
        // Tolerances scale with the reference's peak, so 1e-12 is relative.
        const double scale = maxAbs (refFlipped, 0, refFlipped.size());
        ASSERT_GT (scale, 1e-3);
        for (size_t i = 0; i < in.size(); ++i)
        {
            ASSERT_NEAR (flipped[i], -refFlipped[i], 1e-12 * scale) << "side " << side << " at " << i;
            ASSERT_NEAR (same[i], refSame[i], 1e-12 * scale) << "side " << side << " at " << i;
        }
    }
}

TEST (KelmAmpEngine, MonoBuildCancelsOppositeChannels)
{
    const auto in = guitar (kRate, 0.5);
    // Negation is exact in floating point, so in[i] + inverted[i] is exactly 0 for every sample.
    std::vector<double> inverted (in.size());
    for (size_t i = 0; i < in.size(); ++i)
        inverted[i] = -in[i];
    const std::vector<double> zeros (in.size(), 0.0);

    const auto paramsAt = [] (size_t) { return Params {}; };
    auto a = makeEngine (kRate, Params {});
    auto b = makeEngine (kRate, Params {});
    const auto cancelled = render (*a, in, &inverted, 512, paramsAt);
    const auto silent = render (*b, zeros, nullptr, 512, paramsAt);

    // The averaged input is exactly zero: the output is that of a silent input.
    EXPECT_EQ (fnv (cancelled.l, cancelled.r), fnv (silent.l, silent.r));
    EXPECT_LT (maxAbs (cancelled.l, 0, in.size()), 1e-6);
    EXPECT_LT (maxAbs (cancelled.r, 0, in.size()), 1e-6);
}

TEST (KelmAmpEngine, TrueStereoRoutesEachInputToItsAmp)
{
    Params p;
    // Level matching is off too, so neither side's gain depends on the other side's energy.
    p.bsOn = false; // the reverb would spread one input over both sides
    p.width = 1.0;
    p.matchLevels = false;
    const auto in = guitar (kRate, 0.5);
    const std::vector<double> zeros (in.size(), 0.0);

    auto e = makeEngine (kRate, p, true);
    const auto leftOnly = render (*e, in, &zeros, 512, [&p] (size_t) { return p; });
    auto f = makeEngine (kRate, p, true);
    const auto silent = render (*f, zeros, &zeros, 512, [&p] (size_t) { return p; });

    // The HD 15 side must carry the left input.
    EXPECT_GT (rms (leftOnly.l, 0, in.size()), 1e-2);
    // The MT 15 side sees silence: its output is that of a silent input (up to the rounding
    // of the width stage, which mixes the two sides even at full width).
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (leftOnly.r[i], silent.r[i], 1e-12) << i;

    // Without a right input channel the true-stereo engine runs exactly as the mono one.
    auto g = makeEngine (kRate, p, true);
    auto h = makeEngine (kRate, p, false);
    const auto oneInputStereo = render (*g, in, nullptr, 512, [&p] (size_t) { return p; });
    const auto oneInputMono = render (*h, in, nullptr, 512, [&p] (size_t) { return p; });
    EXPECT_EQ (fnv (oneInputStereo.l, oneInputStereo.r), fnv (oneInputMono.l, oneInputMono.r));
}

TEST (KelmAmpEngine, LevelMatchEqualisesSidesAndReportsTheLift)
{
    const double rate = 44100.0;
    // 8 s of a 220 Hz sine at 44.1 kHz; the matched run is measured only from 6 s on, after the
    // matching has settled.
    const auto in = sine (rate, 8.0, 220.0, 0.2);
    const size_t from = static_cast<size_t> (6.0 * rate), to = in.size();

    struct Case
    {
        const char* name;
        void (*setup) (Params&);
    };
    const Case cases[] = {
        { "defaults", [] (Params&) {} },
        { "lead, hot", [] (Params& p) { p.mtChannel = 1; p.mtGain = 8.0; p.hdDrive = 1.0; } },
        { "quiet HD15, side levels -6 dB", [] (Params& p) { p.hdLevel = 2.0; p.hdMix = p.mtMix = -6.0; } },
    };

    for (const auto& c : cases)
    {
        Params p;
        p.bsOn = false;
        c.setup (p);

        Params off = p;
        off.matchLevels = false;
        // Unmatched, the steady difference is there after a second or two.
        const std::vector<double> shortIn (in.begin(), in.begin() + static_cast<long> (2.5 * rate));
        auto e = makeEngine (rate, off);
        const auto raw = render (*e, shortIn, off);
        // The unmatched difference is measured over 1.5..2.5 s of a shorter render.
        const size_t rawFrom = static_cast<size_t> (1.5 * rate);
        // An energy ratio, so 10 log10 gives dB, with left (HD 15) over right (MT 15).
        const double diffDb = 10.0 * std::log10 (energyAbove150 (raw.l, rawFrom, shortIn.size(), rate)
                                                 / energyAbove150 (raw.r, rawFrom, shortIn.size(), rate));
        // With matching off, both match gains stay at exactly 1.0.
        EXPECT_EQ (e->matchGainHd, 1.0);
        EXPECT_EQ (e->matchGainMt, 1.0);

        auto f = makeEngine (rate, p);
        const auto matched = render (*f, in, p);
        const double eL = energyAbove150 (matched.l, from, to, rate);
        const double eR = energyAbove150 (matched.r, from, to, rate);
        EXPECT_NEAR (10.0 * std::log10 (eL / eR), 0.0, 0.3) << c.name;

        // The processor reports 20 log10 (gMt / gHd) as the lift of the MT 15 side.
        const double lift = 20.0 * std::log10 (f->matchGainMt) - 20.0 * std::log10 (f->matchGainHd);
        // The amplitude lift of the MT 15 relative to the HD 15 must equal the unmatched gap
        // within 0.3 dB. Each case must start more than 1 dB apart, or the check proves nothing.
        EXPECT_NEAR (lift, diffDb, 0.3) << c.name;
        EXPECT_GT (std::abs (diffDb), 1.0) << c.name << ": the sides should differ before matching";
    }
}

TEST (KelmAmpEngine, TimelineSyncedQuarterEchoesHalfASecondLater)
{
    Params p;
    p.tlOn = true;
    p.tlSync = true;
    p.tlDiv = 4; // 1/4
    p.bpm = 120.0;
    // No modulation and no repeats, so a single echo lands at a fixed delay.
    p.tlMod = 0.0;
    p.tlRepeats = 0.0;
    p.tlMix = 10.0;
    p.tlPing = false;
    p.bsOn = false;
    p.matchLevels = false;
    auto e = makeEngine (kRate, p);
    const int latency = e->getLatencySamples();
    // 36 samples at 48 kHz, as in LatencyFollowsTheCircuitRate.
    ASSERT_EQ (latency, 36);

    const size_t note = 2000;
    std::vector<double> in (note + 40000, 0.0);
    // 96 samples are two periods of 1 kHz at 48 kHz.
    for (size_t i = 0; i < 96; ++i) // a short 1 kHz click
        in[note + i] = 0.5 * std::sin (2.0 * 3.14159265358979323846 * 1000.0 * static_cast<double> (i) / kRate);
    const auto out = render (*e, in, p);

    const auto peakAt = [&out] (size_t from, size_t to)
    {
        size_t best = from;
        for (size_t i = from; i < to; ++i)
            if (std::abs (out.l[i]) > std::abs (out.l[best]))
                best = i;
        return best;
    };
    // The dry peak is searched in the first 0.25 s after the note and the echo only after that, so
    // neither window can catch the other.
    const size_t dry = peakAt (note, note + 12000);
    const size_t echo = peakAt (note + 12000, in.size());
    EXPECT_GE (dry, note + static_cast<size_t> (latency));
    EXPECT_LT (dry, note + static_cast<size_t> (latency) + 400);
    // A quarter note at 120 bpm is 0.5 s = 24000 samples, within one sample; the echo must keep at
    // least 20% of the dry peak.
    EXPECT_NEAR (static_cast<double> (echo - dry), 24000.0, 1.0);
    EXPECT_GT (std::abs (out.l[echo]), 0.2 * std::abs (out.l[dry]));
}

TEST (KelmAmpEngine, BothAmpsOffFadeToSilence)
{
    const auto in = guitar (kRate, 2.0, 0.25);
    const auto paramsAt = [] (size_t pos)
    {
        Params p;
        // Both amps turn off at 24000 samples (0.5 s).
        p.hdOn = p.mtOn = pos < 24000;
        return p;
    };
    auto e = makeEngine (kRate, paramsAt (0));
    const auto out = render (*e, in, nullptr, 512, paramsAt);
    EXPECT_GT (rms (out.l, 0, 24000), 1e-2);
    EXPECT_GT (rms (out.r, 0, 24000), 1e-2);
    // One second after the switch both sides must be below 1e-9, and the match gains must still
    // read 1.0.
    const size_t later = 24000 + static_cast<size_t> (kRate);
    EXPECT_LT (maxAbs (out.l, later, in.size()), 1e-9);
    EXPECT_LT (maxAbs (out.r, later, in.size()), 1e-9);
    EXPECT_EQ (e->matchGainHd, 1.0);
    EXPECT_EQ (e->matchGainMt, 1.0);
}

TEST (KelmAmpEngine, SwitchingAnAmpOffFadesItsSide)
{
    // The side level glides out over its 20 ms smoother; the circuit keeps running while
    // it does, so the side fades instead of being cut.
    const auto in = sine (kRate, 0.6, 196.0, 0.2);
    // 19200 is a multiple of the 480-sample blocks, so the switch falls exactly on a block
    // boundary.
    const size_t off = 19200; // 0.4 s
    for (int side = 0; side < 2; ++side)
    {
        const auto paramsAt = [side, off] (size_t pos)
        {
            Params p;
            p.matchLevels = false;
            p.bsOn = false;
            (side == 0 ? p.hdOn : p.mtOn) = pos < off;
            return p;
        };
        auto e = makeEngine (kRate, paramsAt (0));
        const auto out = render (*e, in, nullptr, 480, paramsAt);
        const auto& y = side == 0 ? out.l : out.r;
        // The reference level is the RMS of the last 0.1 s before the switch.
        const double before = rms (y, off - 4800, off);
        const size_t ms = static_cast<size_t> (kRate / 1000.0);
        // exp (-t / 20 ms): about 0.86 of the level 2..4 ms after the switch, 0.6 at 9..11 ms.
        EXPECT_GT (rms (y, off + 2 * ms, off + 4 * ms), 0.7 * before) << "side " << side;
        EXPECT_GT (rms (y, off + 9 * ms, off + 11 * ms), 0.45 * before) << "side " << side;
        EXPECT_LT (rms (y, off + 9 * ms, off + 11 * ms), 0.75 * before) << "side " << side;
        // 400 ms is 20 time constants, so the side must fall below 1e-6 of its level.
        EXPECT_LT (maxAbs (y, off + 400 * ms, y.size()), 1e-6 * before) << "side " << side;
    }
}

TEST (KelmAmpEngine, FloatAndDoubleProcessingAgree)
{
    // Samples representable in float: the two instances differ only in the output conversion.
    auto in = guitar (kRate, 0.5);
    // Rounding the inputs to float first gives both instances the same input values in either
    // sample type.
    for (auto& x : in)
        x = static_cast<double> (static_cast<float> (x));
    const Params p = everythingOn();
    const auto paramsAt = [&p] (size_t) { return p; };
    for (bool stereo : { false, true })
    {
        auto a = makeEngine (kRate, p, stereo);
        auto b = makeEngine (kRate, p, stereo);
        const auto d = render<double> (*a, in, &in, 512, paramsAt);
        const auto f = render<float> (*b, in, &in, 512, paramsAt);
        for (size_t i = 0; i < in.size(); ++i)
        {
            // Only the float-rounded outputs are compared, since the double render keeps bits that
            // the float render cannot.
            ASSERT_EQ (static_cast<float> (d.l[i]), static_cast<float> (f.l[i])) << i;
            ASSERT_EQ (static_cast<float> (d.r[i]), static_cast<float> (f.r[i])) << i;
        }
    }
}

TEST (KelmAmpEngine, PreparationClearsTailsAndRestartsTheMatch)
{
    Params p;
    p.tlOn = true;
    p.tlRepeats = 8.0;
    p.bsDecay = 10.0;
    p.bsMix = 8.0;
    // The MT 15 side at -12 dB makes the sides differ, so matching must move the gains away from
    // 1.0.
    p.mtMix = -12.0;
    auto e = makeEngine (kRate, p);
    render (*e, guitar (kRate, 2.0, 0.25), p);
    ASSERT_NE (e->matchGainHd, 1.0);

    const std::vector<double> zeros (static_cast<size_t> (0.5 * kRate), 0.0);

    // Without a new preparation the delay and reverb keep ringing.
    auto copyOfState = makeEngine (kRate, p);
    render (*copyOfState, guitar (kRate, 2.0, 0.25), p);
    const auto ringing = render (*copyOfState, zeros, p);
    ASSERT_GT (rms (ringing.l, 0, zeros.size()), 1e-3);

    e->setParams (p);
    // Preparing at a different rate resets the match state to gain 1 and energy 0; at 44.1 kHz the
    // latency is still 36.
    e->prepare (44100.0);
    EXPECT_EQ (e->matchGainHd, 1.0);
    EXPECT_EQ (e->matchGainMt, 1.0);
    EXPECT_EQ (e->matchCurrentHd, 1.0);
    EXPECT_EQ (e->matchEnergyHd, 0.0);
    EXPECT_EQ (e->getLatencySamples(), 36);
    const auto after = render (*e, zeros, p);
    auto fresh = makeEngine (44100.0, p);
    const auto freshOut = render (*fresh, zeros, p);
    // Only the MT 15's level glides carry over, which changes nothing audible here.
    for (size_t i = 0; i < zeros.size(); ++i)
    {
        // Compared with a fresh engine at 44.1 kHz to 1e-6, not to the bit.
        ASSERT_NEAR (after.l[i], freshOut.l[i], 1e-6) << i;
        ASSERT_NEAR (after.r[i], freshOut.r[i], 1e-6) << i;
    }
    EXPECT_LT (maxAbs (after.l, 0, zeros.size()), 1e-6);
    EXPECT_LT (maxAbs (after.r, 0, zeros.size()), 1e-6);
}

TEST (KelmAmpEngine, SurvivesNonFiniteInput)
{
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity() };
    for (bool stereo : { false, true })
        for (double b : bad)
        {
            Params p = everythingOn();
            p.gate = -60.0;
            // Enables the HD 15 IR option during this render.
            p.hdIr = true; // the make-up path too
            auto in = guitar (kRate, 1.5, 0.25);
            auto inR = in;
            const size_t burst = 24000;
            // 300 bad samples from 0.5 s on, placed on even indices in the left input and on odd
            // indices in the right.
            for (size_t i = burst; i < burst + 300; ++i)
                (i % 2 == 0 ? in[i] : inR[i]) = b;
            auto e = makeEngine (kRate, p, stereo);
            const auto out = render (*e, in, &inR, 512, [&p] (size_t) { return p; });
            for (size_t i = 0; i < in.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (out.l[i])) << i;
                ASSERT_TRUE (std::isfinite (out.r[i])) << i;
            }
            EXPECT_TRUE (std::isfinite (e->matchGainHd) && std::isfinite (e->matchGainMt));
            // Sound again afterwards.
            EXPECT_GT (rms (out.l, 48000, in.size()), 0.1 * rms (out.l, 0, burst));
            EXPECT_GT (rms (out.r, 48000, in.size()), 0.1 * rms (out.r, 0, burst));
        }
}

TEST (KelmAmpEngine, ImpulseResponseHookContract)
{
    Params p;
    p.mtIr = true;
    auto e = makeEngine (kRate, p);
    const auto in = guitar (kRate, 0.1);
    std::vector<double> outL (256), outR (256);
    int calls = 0;
    double hdSeen = 0.0;
    // With mtIr on, the hook is called once per process call with n equal to the block length. The
    // HD 15 buffer carries signal, and zeros written to the MT 15 buffer reach the right output as
    // exact zeros.
    e->process (in.data(), static_cast<const double*> (nullptr), outL.data(), outR.data(), 256, [&] (double* hd, double* mt, int n)
                {
                    ++calls;
                    EXPECT_EQ (n, 256);
                    for (int i = 0; i < n; ++i)
                    {
                        hdSeen += std::abs (hd[i]);
                        mt[i] = 0.0; // the "convolution" silences its side
                    }
                });
    EXPECT_EQ (calls, 1);
    EXPECT_GT (hdSeen, 0.0);
    EXPECT_EQ (maxAbs (outR, 0, 256), 0.0);

    p.mtIr = false;
    e->setParams (p);
    // With mtIr off the hook must not run.
    e->process (in.data(), static_cast<const double*> (nullptr), outL.data(), outR.data(), 256, [&] (double*, double*, int) { ++calls; });
    EXPECT_EQ (calls, 1);

    // A zero-length block makes no hook call; the test expects peakHd and peakMt to read 0.0 after
    // it.
    e->process (in.data(), static_cast<const double*> (nullptr), outL.data(), outR.data(), 0, [&] (double*, double*, int) { ++calls; });
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (e->peakHd, 0.0);
    EXPECT_EQ (e->peakMt, 0.0);
}

TEST (KelmAmpEngine, LatencyFollowsTheCircuitRate)
{
    const struct
    {
        double rate;
        int latency;
    } cases[] = { { 44100.0, 36 }, { 48000.0, 36 }, { 74999.0, 36 }, { 75000.0, 32 }, { 88200.0, 32 }, { 96000.0, 32 } };
    // One engine is prepared again for each rate, so the latency must follow each new preparation.
    KelmAmpEngine e;
    for (const auto& c : cases)
    {
        e.prepare (c.rate);
        EXPECT_EQ (e.getLatencySamples(), c.latency) << c.rate;
        EXPECT_EQ (e.hd15.factor(), c.latency == 36 ? 2 : 1) << c.rate;
        EXPECT_EQ (e.mt15.factor(), c.latency == 36 ? 2 : 1) << c.rate;
    }
}

TEST (KelmAmpEngine, TrueStereoGatesEachInputOnItsOwn)
{
    Params p;
    p.gate = -60.0;
    const auto in = guitar (kRate, 0.4);
    const std::vector<double> zeros (in.size(), 0.0);
    auto e = makeEngine (kRate, p, true);
    // Silence on the left input and guitar on the right; each gate must follow only its own input.
    render (*e, zeros, &in, 512, [&p] (size_t) { return p; });
    // exp(-0.4 s / 80 ms) = exp(-5), about 0.0067.
    EXPECT_LT (e->gateL.gain, 0.01); // closing on silence: exp (-0.4 s / 80 ms)
    EXPECT_GT (e->gateR.gain, 0.99);
}
