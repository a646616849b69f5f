/*
 * Riot distortion: setParams picks one voicing row (drive scale, input high-pass, pre-peak
 * frequency and amount) and maps the knobs. process then runs high-pass, peak, a 6.5 kHz one-pole,
 * the voicing's clipper, the tone low-pass and DC removal, and crossfades with the dry input by
 * the gliding enable. prepare must precede setParams, which reads fs.
 */
#include "Riot.h"

#include <algorithm>
#include <cmath>

namespace kelm
{
namespace
{
struct Voicing
{
    double driveFactor, hpHz, peakHz, peakDb;
};
// Rows are indexed by the Voice enum: organic, tight, vintage.
constexpr Voicing kVoicings[3] = { { 120.0, 100.0, 800.0, 4.0 },
                                   { 260.0, 230.0, 1000.0, 6.0 },
                                   { 200.0, 90.0, 700.0, 8.0 } };
} // namespace

void Riot::prepare (double rate4x)
{
    fs = rate4x;
    lpK = onePoleCoef (6500.0, rate4x);
    dcK = onePoleCoef (20.0, rate4x);
    enableK = timeCoef (0.02, rate4x);
    reset();
}

void Riot::setParams (bool on, double dist, double levelKnob, double toneKnob, int voicing)
{
    voice = std::clamp (voicing, 0, 2);
    const Voicing& v = kVoicings[voice];
    enableTarget = on ? 1.0 : 0.0;
    hpK = onePoleCoef (v.hpHz, fs);
    pre.setPeaking (v.peakHz, 0.8, v.peakDb, fs); // alpha = sin(w) / 1.6
    const double d = dist / 10.0;
    // Dist 10 on the tight row gives drive 261; dist 0 gives 1.
    drive = 1.0 + d * d * v.driveFactor;
    tone.setLowPass (1200.0 * std::pow (7.0, toneKnob / 10.0), 0.707, fs);
    const double l = levelKnob / 10.0;
    level = 4.0 * l * l;
}

double Riot::process (double x) noexcept
{
    enable += enableK * (enableTarget - enable);
    if (enable < 0.0001)
        return x;

    hpState += hpK * (x - hpState);
    const double d = pre.process (x - hpState);
    lpState += lpK * (d - lpState);
    double u = lpState * drive;
    switch (voice)
    {
        // The negative half is gentler and lower: it reaches at most 0.8 / 0.7, about 1.14.
        case organic: u = u > 0.0 ? std::tanh (u) : std::tanh (0.7 * u) / 0.7 * 0.8; break;
        case tight: u = u / std::sqrt (std::sqrt (1.0 + u * u * u * u)); break;
        default: u = 0.85 * std::tanh (u) + 0.15 * std::tanh (3.0 * u); break;
    }
    u *= 0.35;
    const double t = tone.process (u);
    dcState += dcK * (t - dcState);
    double wet = level * (t - dcState);

    // A non-finite result clears every filter state so it cannot persist.
    if (! std::isfinite (wet))
    {
        reset();
        wet = 0.0;
    }
    return x + enable * (wet - x);
}

void Riot::reset() noexcept
{
    hpState = lpState = dcState = 0.0;
    pre.clear();
    tone.clear();
}
} // namespace kelm
