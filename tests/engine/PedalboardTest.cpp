/*
 * Drives the Pedalboard effects chain at 4 × 48 kHz through its setters, process/processStereo and
 * the outL/outR fields. BoardSetup holds one value per knob, and apply pushes all of them through
 * the six setters. makeBoard prepares the board, applies the setup and calls snapToTargets before
 * returning it on the heap. The tests cover exact bypass, distortion rising with gain, channel
 * isolation, switching fades, tremolo rate and host lock, stereo separation, delay and reverb side
 * differences, and surviving non-finite bursts.
 */
#include "Pedalboard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using kelm::Pedalboard;

namespace
{
// sine, distortion and every duration in seconds are converted to samples at this rate, for
// example 0.1 s is 19200 samples.
constexpr double kRate = 4 * 48000.0;
constexpr double kPi = 3.14159265358979323846;

// Every pedal at its default knobs, all switched off, delay and reverb mixes at 0 (both
// pass their dry part scaled by the mix even when off).
struct BoardSetup
{
    bool riotOn = false, ydOn = false, vizuvOn = false, tremOn = false;
    double riotDist = 5, riotLevel = 5, riotTone = 5;
    int riotVoice = 1;
    int ydChannel = 0;
    double ydAGain = 5, ydATone = 5, ydALevel = 5, ydBGain = 6, ydBTone = 5, ydBLevel = 5;
    double vizuvBoost = 5, vizuvTone = 5;
    double tremRate = 4, tremDepth = 5;
    bool tremSync = false;
    // In the tremolo-rate cases, division 7 behaves as 1/8 (4 Hz at 120 bpm), 4 as 1/4 and 9 as
    // 1/8T.
    int tremDiv = 7;
    // bpm goes to both the tremolo and the timeline setters; ppq and isPlaying go only to the
    // tremolo.
    double bpm = 120, ppq = 0;
    bool isPlaying = false;
    bool tlOn = false;
    double tlTime = 380, tlRepeats = 3, tlMix = 0, tlFilter = 6, tlMod = 2;
    bool tlPing = true, tlSync = false;
    int tlDiv = 4;
    bool bsOn = false;
    double bsDecay = 4, bsPre = 2, bsMix = 0, bsTone = 5;
    int bsType = 1;
};

// Calling this again on a running board, as the switching and host-lock tests do, changes its
// settings mid-stream.
void apply (Pedalboard& b, const BoardSetup& s)
{
    b.setRiot (s.riotOn, s.riotDist, s.riotLevel, s.riotTone, s.riotVoice);
    b.setYellowDrive (s.ydOn, s.ydChannel, s.ydAGain, s.ydATone, s.ydALevel, s.ydBGain, s.ydBTone, s.ydBLevel);
    b.setVizuv (s.vizuvOn, s.vizuvBoost, s.vizuvTone);
    b.setTremolo (s.tremOn, s.tremRate, s.tremDepth, s.tremSync, s.tremDiv, s.bpm, s.ppq, s.isPlaying);
    b.setTimeline (s.tlOn, s.tlTime, s.tlSync, s.tlDiv, s.bpm, s.tlRepeats, s.tlMix, s.tlFilter, s.tlMod, s.tlPing);
    b.setBlueSky (s.bsOn, s.bsDecay, s.bsPre, s.bsMix, s.bsTone, s.bsType);
}

// The pedalboard holds a few megabytes of delay memory: keep it on the heap.
std::unique_ptr<Pedalboard> makeBoard (const BoardSetup& s)
{
    auto b = std::make_unique<Pedalboard>();
    b->prepare (kRate);
    apply (*b, s);
    b->snapToTargets();
    return b;
}

// i counts samples at kRate; the defaults are 220 Hz at amplitude 0.3.
double sine (int i, double f = 220.0, double a = 0.3) { return a * std::sin (2.0 * kPi * f * i / kRate); }

// Share of the energy outside the fundamental of a steady sine response (sine at f with an
// integer number of cycles in the window).
double distortion (const std::vector<double>& y, double f)
{
    // First removes the DC mean, then correlates with cos and sin at f. For a pure sine of
    // amplitude A over N samples, re² + im² = (A·N/2)², so 2(re² + im²)/N = A²N/2, which equals
    // total and gives 0.
    double re = 0.0, im = 0.0, total = 0.0, mean = 0.0;
    for (double v : y)
        mean += v;
    mean /= static_cast<double> (y.size());
    for (size_t i = 0; i < y.size(); ++i)
    {
        const double v = y[i] - mean;
        re += v * std::cos (2.0 * kPi * f * static_cast<double> (i) / kRate);
        im += v * std::sin (2.0 * kPi * f * static_cast<double> (i) / kRate);
        total += v * v;
    }
    const double fundamental = 2.0 * (re * re + im * im) / static_cast<double> (y.size());
    // The result is the fraction of AC energy that lies outside the fundamental.
    return (total - fundamental) / total;
}

double distortionOf (const BoardSetup& s, double amplitude = 0.3)
{
    auto b = makeBoard (s);
    // At 192 kHz one 200 Hz cycle is 960 samples, so the 19200-sample window holds exactly 20
    // cycles, as distortion requires.
    const double f = 200.0;
    // The first 0.1 s is processed and discarded so the board settles before measuring.
    for (int i = 0; i < static_cast<int> (0.1 * kRate); ++i)
        b->process (sine (i, f, amplitude));
    std::vector<double> y;
    for (int i = 0; i < static_cast<int> (0.1 * kRate); ++i) // 20 cycles
    {
        b->process (sine (i, f, amplitude));
        // Only the left output is analysed.
        y.push_back (b->outL);
    }
    return distortion (y, f);
}
} // namespace

TEST (PedalboardTest, EverythingOffPassesTheInputBitForBit)
{
    auto mono = makeBoard ({});
    auto stereo = makeBoard ({});
    for (int i = 0; i < 20000; ++i)
    {
        const double x = sine (i), r = sine (i, 330.0, 0.2);
        mono->process (x);
        // Exact equality: mono input must reach both outputs unchanged, and stereo must keep each
        // side's own input.
        ASSERT_EQ (mono->outL, x);
        ASSERT_EQ (mono->outR, x);
        stereo->processStereo (x, r);
        ASSERT_EQ (stereo->outL, x);
        ASSERT_EQ (stereo->outR, r);
    }
}

TEST (PedalboardTest, DistortionRisesWithTheGainKnobs)
{
    // Each case switches one pedal on and sets its gain knob, with an input amplitude chosen for
    // that pedal.
    struct Case
    {
        const char* name;
        void (*on) (BoardSetup&, double gain);
        double amplitude;
        std::vector<double> gains;
    };
    // The organic voicing clips its two half-waves differently, so even a clean setting
    // bends the wave a little; its rise is measured from the middle of the knob.
    const Case cases[] = {
        { "Riot organic", [] (BoardSetup& s, double g) { s.riotOn = true; s.riotVoice = 0; s.riotDist = g; }, 0.02, { 6.0, 8.0, 10.0 } },
        { "Riot tight", [] (BoardSetup& s, double g) { s.riotOn = true; s.riotVoice = 1; s.riotDist = g; }, 0.02, { 1.0, 5.0, 10.0 } },
        { "Riot vintage", [] (BoardSetup& s, double g) { s.riotOn = true; s.riotVoice = 2; s.riotDist = g; }, 0.02, { 1.0, 5.0, 10.0 } },
        { "Yellow A", [] (BoardSetup& s, double g) { s.ydOn = true; s.ydChannel = 0; s.ydAGain = g; }, 0.1, { 1.0, 5.0, 10.0 } },
        { "Yellow B", [] (BoardSetup& s, double g) { s.ydOn = true; s.ydChannel = 1; s.ydBGain = g; s.ydAGain = 0; }, 0.1, { 1.0, 5.0, 10.0 } },
        { "Vizuv", [] (BoardSetup& s, double g) { s.vizuvOn = true; s.vizuvBoost = g; }, 0.3, { 1.0, 5.0, 10.0 } },
    };
    for (const Case& c : cases)
    {
        // -1 lets the first gain pass any non-negative reading; after that, each step must raise
        // distortion by more than half again.
        double previous = -1.0;
        for (double gain : c.gains)
        {
            BoardSetup s;
            c.on (s, gain);
            const double d = distortionOf (s, c.amplitude);
            EXPECT_GT (d, previous * 1.5) << c.name << " at gain " << gain;
            previous = d;
        }
        // At the top gain, more than 1 % of the energy must lie outside the fundamental.
        EXPECT_GT (previous, 0.01) << c.name;
    }
    // With every pedal off, the measurement itself reads below 1e-12.
    EXPECT_LT (distortionOf ({}), 1e-12);
}

TEST (PedalboardTest, YellowDriveUsesOnlyTheSelectedChannelsKnobs)
{
    BoardSetup a;
    a.ydOn = true;
    BoardSetup aOtherB = a;
    aOtherB.ydBGain = 10;
    aOtherB.ydBLevel = 1;
    // Channel 0 is selected, so changing channel B's gain and level must leave the output
    // bit-identical.
    EXPECT_EQ (distortionOf (a), distortionOf (aOtherB));
}

TEST (PedalboardTest, SwitchingFadesOverAbout20MsThenBypassesExactly)
{
    BoardSetup s;
    s.riotOn = true;
    s.ydOn = true;
    s.vizuvOn = true;
    s.tremOn = true;
    auto b = makeBoard (s);
    int i = 0;
    for (; i < 2000; ++i)
        b->process (sine (i));
    // The default setup switches all four pedals off at once on the running board.
    apply (*b, {});
    // Shortly after switching off the pedals still colour the sound ...
    double early = 0.0;
    // 0.005 s is 960 samples; within it the output must still differ from the input by more than
    // 0.01.
    for (int end = i + static_cast<int> (0.005 * kRate); i < end; ++i)
    {
        b->process (sine (i));
        early = std::max (early, std::abs (b->outL - sine (i)));
    }
    EXPECT_GT (early, 0.01);
    // ... and once faded (well below 1e-4 of the wet part) they pass the input unchanged.
    for (int end = i + static_cast<int> (0.25 * kRate); i < end; ++i)
        b->process (sine (i));
    // After a further 0.25 s, 1000 samples in a row must equal the input exactly.
    for (int end = i + 1000; i < end; ++i)
    {
        b->process (sine (i));
        ASSERT_EQ (b->outL, sine (i));
    }
}

TEST (PedalboardTest, TremoloRateFreeAndSynced)
{
    struct Case
    {
        double rate;
        bool sync;
        int div;
        double bpm, expectedHz;
    };
    // Free rate runs from 1 to 10 Hz as 10^(knob/10), so 4 gives about 2.51 Hz. Synced rates come
    // from the tempo: 1/8 at 120 bpm is 4 Hz, 1/4 at 90 bpm is 1.5 Hz, and 1/8T is 6 Hz, with bpm
    // 0 treated as 120.
    const Case cases[] = {
        { 4.0, false, 7, 120.0, std::pow (10.0, 0.4) }, // about 2.51 Hz
        { 0.0, false, 7, 120.0, 1.0 },
        { 10.0, false, 7, 120.0, 10.0 },
        { 4.0, true, 7, 120.0, 4.0 },                    // 1/8 at 120 bpm
        { 4.0, true, 4, 90.0, 1.5 },                     // 1/4 at 90 bpm
        { 4.0, true, 9, 0.0, 6.0 },                      // 1/8T, no tempo: 120 bpm
    };
    for (const Case& c : cases)
    {
        BoardSetup s;
        s.tremOn = true;
        // Full depth gives a large swing around 0.5, so crossings are clear.
        s.tremDepth = 10.0;
        s.tremRate = c.rate;
        s.tremSync = c.sync;
        s.tremDiv = c.div;
        s.bpm = c.bpm;
        auto b = makeBoard (s);
        // A steady input lies wholly in the low band, whose gain follows 0.5 - 0.5 sin.
        std::vector<int> upCrossings;
        double last = 0.0;
        for (int i = 0; i < static_cast<int> (2.5 * kRate); ++i)
        {
            b->process (1.0);
            // Output minus 0.5 crosses zero upward once per tremolo cycle; the first 0.05 s is
            // ignored.
            const double v = b->outL - 0.5;
            if (i > static_cast<int> (0.05 * kRate) && last <= 0.0 && v > 0.0)
                upCrossings.push_back (i);
            last = v;
        }
        ASSERT_GE (upCrossings.size(), 2u) << c.expectedHz;
        // The average period is the span from the first to the last crossing divided by the number
        // of intervals; the rate must match within 0.2 %.
        const double period = static_cast<double> (upCrossings.back() - upCrossings.front())
                              / static_cast<double> (upCrossings.size() - 1) / kRate;
        EXPECT_NEAR (1.0 / period, c.expectedHz, c.expectedHz * 2e-3);
    }
}

TEST (PedalboardTest, TremoloDepthAndHostLock)
{
    {
        BoardSetup s;
        s.tremOn = true;
        // Depth 0 must leave even a 3 kHz sine exactly unchanged.
        s.tremDepth = 0.0;
        auto b = makeBoard (s);
        for (int i = 0; i < 20000; ++i)
        {
            b->process (sine (i, 3000.0));
            ASSERT_EQ (b->outL, sine (i, 3000.0));
        }
    }
    {
        // Locked to the host: 1/4 at quarter note 3.25 is a quarter of the way round.
        BoardSetup s;
        s.tremOn = true;
        s.tremSync = true;
        s.tremDiv = 4;
        s.ppq = 3.25;
        s.isPlaying = true;
        auto b = makeBoard (s);
        for (int i = 0; i < 20000; ++i) // settle the band split on a steady input
            b->process (1.0);
        apply (*b, s);                  // the next block relocks the phase
        b->process (1.0);
        // Depth 0.5 at the top of the sine (r = 1) halves the low band, which holds everything.
        EXPECT_NEAR (b->outL, 0.5, 1e-6);
        EXPECT_NEAR (b->tremR.phase, 0.25, 1e-4);
    }
}

TEST (PedalboardTest, TrueStereoKeepsTheSidesApart)
{
    BoardSetup s;
    s.riotOn = s.ydOn = s.vizuvOn = s.tremOn = true;
    auto mono = makeBoard (s);
    auto stereo = makeBoard (s);
    for (int i = 0; i < 20000; ++i)
    {
        mono->process (sine (i));
        // The right input is silent, so the left output must match the mono board exactly and the
        // right must stay exactly 0.
        stereo->processStereo (sine (i), 0.0);
        ASSERT_EQ (stereo->outL, mono->outL);
        ASSERT_EQ (stereo->outR, 0.0);
    }
}

TEST (PedalboardTest, DelayAndReverbMakeTheMonoSidesDiffer)
{
    BoardSetup s;
    s.tlOn = s.bsOn = true;
    s.tlMix = 5.0;
    s.bsMix = 5.0;
    // Ping-pong is off, so any left/right difference must come from the delay and reverb
    // themselves.
    s.tlPing = false;
    auto b = makeBoard (s);
    double diff = 0.0;
    for (int i = 0; i < static_cast<int> (0.6 * kRate); ++i)
    {
        // A 1000-sample sine and then silence; somewhere in the 0.6 s of tails the two sides must
        // differ by more than 1e-3.
        b->process (i < 1000 ? sine (i) : 0.0);
        diff = std::max (diff, std::abs (b->outL - b->outR));
    }
    EXPECT_GT (diff, 1e-3);
}

TEST (PedalboardTest, SurvivesNonFiniteBurstsWithEverythingOn)
{
    BoardSetup s;
    s.riotOn = s.ydOn = s.vizuvOn = s.tremOn = s.tlOn = s.bsOn = true;
    s.tlMix = 5.0;
    s.bsMix = 5.0;
    // High repeats and decay keep feedback tails long, so bad values keep circulating.
    s.tlRepeats = 10.0;
    s.bsDecay = 10.0;
    for (bool stereo : { false, true })
    {
        auto b = makeBoard (s);
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        int i = 0;
        for (; i < 5000; ++i)
            b->process (sine (i));
        for (double x : { nan, inf, -inf, 1e308, -1e308, nan })
            for (int k = 0; k < 100; ++k)
                stereo ? b->processStereo (x, -x) : b->process (x);
        // Two zero samples come between the burst and the checked stretch; after that, both
        // outputs must stay finite for 0.5 s.
        for (int end = i + 2; i < end; ++i)
            b->process (0.0);
        for (int end = i + static_cast<int> (0.5 * kRate); i < end; ++i)
        {
            stereo ? b->processStereo (sine (i), sine (i, 330.0)) : b->process (sine (i));
            ASSERT_TRUE (std::isfinite (b->outL) && std::isfinite (b->outR)) << "stereo " << stereo << " at " << i;
        }
    }
}
