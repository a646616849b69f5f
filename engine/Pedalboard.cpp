/*
 * Runs the pedal chain at the pedal rate: Riot, Yellow Drive, Vizuv and the tremolo each exist as
 * a left and a right instance, and their output goes through Timeline and then BlueSky. The set*
 * functions turn 0..10 knobs into gains, filter settings and rates, and write them to both
 * instances. Each pedal's enable value glides toward enableTarget by enableK per sample. prepare
 * must run before the setters, because they read each pedal's fs.
 */
#include "Pedalboard.h"

#include "NoteDivisions.h"

#include <algorithm>
#include <cmath>

namespace kelm
{
namespace
{
constexpr double kTwoPi = 6.28318530717958647692;
constexpr double kOff = 0.0001;

void prepareYellowDrive (Pedalboard::YellowDrive& p, double rate)
{
    // Assigning a default-built value resets every field, so enable and enableTarget are 0 and the
    // pedal stays silent-through until a setter and snapToTargets turn it on.
    p = {};
    p.fs = rate;
    // hpState follows the low part of the input at 720 Hz, so subtracting it in stepYellowDrive
    // gives a high-passed signal to clip.
    p.hpK = onePoleCoef (720.0, rate);
    p.enableK = timeCoef (0.02, rate);
}

void prepareVizuv (Pedalboard::Vizuv& p, double rate)
{
    p = {};
    p.fs = rate;
    p.enableK = timeCoef (0.02, rate);
}

void prepareTremolo (Pedalboard::Tremolo& p, double rate)
{
    p = {};
    p.fs = rate;
    p.splitK = onePoleCoef (650.0, rate);
    p.enableK = timeCoef (0.02, rate);
}
} // namespace

void Pedalboard::prepare (double rate4x)
{
    riot.prepare (rate4x);
    riotR.prepare (rate4x);
    prepareYellowDrive (ydL, rate4x);
    prepareYellowDrive (ydR, rate4x);
    prepareVizuv (vizuvL, rate4x);
    prepareVizuv (vizuvR, rate4x);
    prepareTremolo (tremL, rate4x);
    prepareTremolo (tremR, rate4x);
    timeline.prepare (rate4x);
    blueSky.prepare (rate4x);
    outL = outR = 0.0;
}

void Pedalboard::setRiot (bool on, double dist, double level, double tone, int voice)
{
    riot.setParams (on, dist, level, tone, voice);
    riotR.setParams (on, dist, level, tone, voice);
}

void Pedalboard::setYellowDrive (bool on, int channel, double aGain, double aTone, double aLevel,
                                 double bGain, double bTone, double bLevel)
{
    // A channel of 1 selects the B knobs and distortion; every other value selects A and
    // overdrive.
    const bool b = channel == 1;
    const double g = (b ? bGain : aGain) / 10.0;
    const double t = b ? bTone : aTone;
    const double l = (b ? bLevel : aLevel) / 10.0;
    for (YellowDrive* p : { &ydL, &ydR })
    {
        p->enableTarget = on ? 1.0 : 0.0;
        p->channel = b ? YellowDrive::distortion : YellowDrive::overdrive;
        // For example, a gain knob of 5 gives g 0.5, so overdrive gets 1 + 0.25 x 60 = 16 and
        // distortion gets 1 + 0.25 x 250 = 63.5.
        p->gain = 1.0 + g * g * (b ? 250.0 : 60.0);
        // The cutoff runs from 700 Hz at tone 0 to 4900 Hz at tone 10; tone 5 gives about 1852 Hz.
        p->tone.setLowPass (700.0 * std::pow (7.0, t / 10.0), 0.707, p->fs);
        // Level is quadratic in the knob: 10 gives 2.0 and 5 gives 0.5.
        p->level = 2.0 * l * l;
    }
}

void Pedalboard::setVizuv (bool on, double boost, double tone)
{
    const double x = boost / 10.0;
    for (Vizuv* p : { &vizuvL, &vizuvR })
    {
        p->enableTarget = on ? 1.0 : 0.0;
        // Boost runs from 1 at knob 0 to 8 at knob 10.
        p->boost = 1.0 + 7.0 * x * x;
        p->shape.setPeaking (750.0, 0.7, 5.0 * (x + 0.2), p->fs); // alpha = sin(w) / 1.4
        // The shelf argument is -10 at tone 0 and +4 at tone 10, and it crosses 0 near tone 7.1.
        p->tone.setHighShelf (2500.0, 1.4 * tone - 10.0, p->fs);
    }
}

void Pedalboard::setTremolo (bool on, double rate, double depth, bool sync, int div, double bpm, double ppq, bool isPlaying)
{
    const double tempo = bpm > 1.0 ? bpm : 120.0;
    // The division index is clamped into the table, so out-of-range choices use the first or last
    // division.
    const double beats = kDivBeats[std::clamp (div, 0, kNumDivisions - 1)];
    double f = std::pow (10.0, rate / 10.0);
    if (sync)
        f = (tempo / 60.0) / beats;
    for (Tremolo* p : { &tremL, &tremR })
    {
        p->enableTarget = on ? 1.0 : 0.0;
        p->phaseInc = f / p->fs;
        p->depth = depth / 10.0;
        // This locks the phase to the host position on every call while playing. For example, ppq
        // 5.5 with a two-beat division gives 2.75 cycles, so the phase becomes 0.75. When stopped,
        // or when ppq is not finite, the phase runs on freely.
        if (sync && isPlaying && std::isfinite (ppq))
        {
            const double cycles = ppq / beats;
            p->phase = cycles - std::floor (cycles);
        }
    }
}

void Pedalboard::setTimeline (bool on, double timeMs, bool sync, int div, double bpm, double repeats,
                              double mix, double filter, double mod, bool ping)
{
    timeline.setParams (on, Timeline::delayTimeMs (sync, div, bpm, timeMs), repeats, mix, filter, mod, ping);
}

void Pedalboard::setBlueSky (bool on, double decay, double pre, double mix, double tone, int type)
{
    blueSky.setParams (on, decay, pre, mix, tone, type);
}

void Pedalboard::snapToTargets() noexcept
{
    riot.enable = riot.enableTarget;
    riotR.enable = riotR.enableTarget;
    ydL.enable = ydL.enableTarget;
    ydR.enable = ydR.enableTarget;
    vizuvL.enable = vizuvL.enableTarget;
    vizuvR.enable = vizuvR.enableTarget;
    tremL.enable = tremL.enableTarget;
    tremR.enable = tremR.enableTarget;
    timeline.snapToTargets();
    blueSky.snapToTargets();
}

double Pedalboard::stepYellowDrive (YellowDrive& p, double x) noexcept
{
    // While enable is below kOff the input returns untouched and the filter states freeze, so the
    // pedal resumes from its old state.
    p.enable += p.enableK * (p.enableTarget - p.enable);
    if (p.enable < kOff)
        return x;

    p.hpState += p.hpK * (x - p.hpState);
    double d = p.gain * (x - p.hpState);
    // Both clippers are bounded: distortion stays within ±0.9, and overdrive stays below 1 in size
    // (d 3 gives 0.75).
    d = p.channel == YellowDrive::distortion ? 0.9 * std::tanh (1.2 * d) : d / (std::abs (d) + 1.0);
    // The clean input plus half the clipped signal goes into the tone low-pass.
    double m = p.tone.process (x + 0.5 * d);
    // A non-finite result clears the filter memories, so the fault cannot repeat on later samples.
    if (! std::isfinite (m))
    {
        p.hpState = 0.0;
        p.tone.clear();
        m = 0.0;
    }
    // Enable 0 gives the input and enable 1 gives level x m; values in between crossfade the two.
    return x + p.enable * (p.level * m - x);
}

double Pedalboard::stepVizuv (Vizuv& p, double x) noexcept
{
    p.enable += p.enableK * (p.enableTarget - p.enable);
    if (p.enable < kOff)
        return x;

    double d = p.shape.process (x);
    // At small signals the gain is boost; the output ceiling is 1/0.8 = 1.25.
    d = std::tanh (0.8 * p.boost * d) / 0.8;
    double e = p.tone.process (d);
    if (! std::isfinite (e))
    {
        p.shape.clear();
        p.tone.clear();
        e = 0.0;
    }
    return x + p.enable * (e - x);
}

double Pedalboard::stepTremolo (Tremolo& p, double x) noexcept
{
    p.enable += p.enableK * (p.enableTarget - p.enable);
    // The band split and the phase advance even while bypassed, so re-enabling starts with a
    // settled split and an LFO still in time.
    p.lowState += p.splitK * (x - p.lowState);
    if (! std::isfinite (p.lowState))
        p.lowState = 0.0;

    p.phase += p.phaseInc;
    if (p.phase >= 1.0)
        p.phase -= 1.0;

    if (p.enable < kOff)
        return x;

    const double r = std::sin (kTwoPi * p.phase);
    // low (1 - depth (0.5 + 0.5 r)) + high (1 - depth (0.5 - 0.5 r)), written as the input
    // minus the removed part so that depth 0 returns the input bit for bit.
    const double high = x - p.lowState;
    // With depth 1: at r = 1 the whole low band is removed and the high band kept, and at r = -1
    // the reverse. The two bands therefore pulse in opposite phase.
    const double removed = p.depth * (p.lowState * (0.5 + 0.5 * r) + high * (0.5 - 0.5 * r));
    return x - p.enable * removed;
}

double Pedalboard::stepDrives (Riot& riot, YellowDrive& yd, Vizuv& vizuv, Tremolo& trem, double x) noexcept
{
    return stepTremolo (trem, stepVizuv (vizuv, stepYellowDrive (yd, riot.process (x))));
}

void Pedalboard::process (double x) noexcept
{
    // Mono input uses only the left pedal set, and the same value feeds both Timeline inputs; the
    // right set's state stays as it was.
    const double v = stepDrives (riot, ydL, vizuvL, tremL, x);
    timeline.process (v, v);
    // BlueSky reads Timeline's stored outL/outR fields, which Timeline's process has just written.
    blueSky.process (timeline.outL, timeline.outR);
    outL = blueSky.outL;
    outR = blueSky.outR;
}

void Pedalboard::processStereo (double left, double right) noexcept
{
    const double l = stepDrives (riot, ydL, vizuvL, tremL, left);
    const double r = stepDrives (riotR, ydR, vizuvR, tremR, right);
    timeline.process (l, r);
    blueSky.process (timeline.outL, timeline.outR);
    outL = blueSky.outL;
    outR = blueSky.outR;
}

void Pedalboard::reset() noexcept
{
    riot.reset();
    riotR.reset();
    for (YellowDrive* p : { &ydL, &ydR })
    {
        p->hpState = 0.0;
        p->tone.clear();
    }
    for (Vizuv* p : { &vizuvL, &vizuvR })
    {
        p->shape.clear();
        p->tone.clear();
    }
    // The tremolo phase is left alone, so the LFO keeps its position across a reset.
    for (Tremolo* p : { &tremL, &tremR })
        p->lowState = 0.0;
    timeline.reset();
    blueSky.reset();
    outL = outR = 0.0;
}
} // namespace kelm
