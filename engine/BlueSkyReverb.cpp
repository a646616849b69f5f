/*
 * Implements the reverb's buffers, parameter mapping and per-sample network. prepare sizes every
 * buffer for the longest line and pre-delay any setting can reach, then clears all state.
 * setParams turns the knobs into fractional line delays, feedback gains and damping. process mixes
 * the input to mono, runs it through pre-delay, diffusers and the eight-line network, and leaves
 * the stereo result in outL and outR.
 */
#include "BlueSkyReverb.h"

#include "DspMath.h"

#include "DelayLineRead.h"

#include <algorithm>
#include <cmath>

namespace kelm
{
void BlueSky::DelayBuffer::allocate (int32_t length)
{
    size = length;
    data.assign (static_cast<size_t> (length), 0.0);
    write = 0;
}

void BlueSky::DelayBuffer::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0);
    write = 0;
}

double BlueSky::DelayBuffer::read (double d) const noexcept
{
    return readDelayLine (data.data(), size, write, d);
}

void BlueSky::Allpass::prepare (double rate, double ms, double g)
{
    // The delay is at least one sample. For example, 4.7 ms at 192 kHz rounds to 902.
    delay = std::max (1, static_cast<int32_t> (std::round (rate * ms / 1000.0)));
    gain = g;
    buffer.allocate (delay + 2);
}

double BlueSky::Allpass::process (double x) noexcept
{
    int32_t r = buffer.write - delay;
    if (r < 0)
        r += buffer.size;
    const double d = buffer.data[static_cast<size_t> (r)];
    // This is a Schroeder allpass: it stores x + g d and outputs d - g v, which keeps the
    // magnitude flat.
    const double v = x + gain * d;
    buffer.push (v);
    return d - gain * v;
}

void BlueSky::prepare (double rate4x)
{
    fs = rate4x;
    // 70 ms and 210 ms, computed from whole milliseconds so that the size is exact.
    const auto lineLen = static_cast<int32_t> (std::ceil (rate4x * 70.0 / 1000.0)) + 8;
    for (auto& l : lines)
        l.allocate (lineLen);
    preDelayLine.allocate (static_cast<int32_t> (std::ceil (rate4x * 210.0 / 1000.0)) + 8);
    for (auto& d : damping)
        d.state = 0.0;

    springHpK = 1.0 - std::exp (-2.0 * kPi * 300.0 / rate4x);
    springHpState = 0.0;
    springLp = {};
    springLp.setLowPass (std::min (0.45 * rate4x, 4000.0), 0.8, rate4x);

    const double diffMs[4] = { 4.7, 3.6, 12.7, 9.3 };
    const double springMs[4] = { 2.1, 3.3, 4.9, 6.1 };
    for (int i = 0; i < 4; ++i)
    {
        diffusers[i].prepare (rate4x, diffMs[i], 0.7);
        springAps[i].prepare (rate4x, springMs[i], 0.6);
    }

    // A 20 ms slew on the input gain makes switching the reverb on or off fade the feed instead of
    // clicking. The tail already in the lines keeps ringing.
    inGainK = 1.0 - std::exp (-1.0 / (0.02 * rate4x));
    for (int i = 0; i < 8; ++i)
        lineOut[i] = 0.0;
    outL = outR = 0.0;
}

double BlueSky::decaySeconds (double decay, int type)
{
    // Decay 0 gives 0.3 s and decay 10 gives 0.3 x 33 = 9.9 s. Room takes 0.6 of that.
    return 0.3 * std::pow (33.0, decay / 10.0) * (std::clamp (type, 0, 2) == room ? 0.6 : 1.0);
}

void BlueSky::setParams (bool on, double decay, double pre, double mixKnob, double tone, int newType)
{
    const double r = fs;
    type = std::clamp (newType, 0, 2);
    inGainTarget = on ? 1.0 : 0.0;
    mix = mixKnob / 10.0;
    // Pre-delay in samples. Knob 10 gives 0.2 s, which fits the 210 ms buffer.
    preDelay = pre / 10.0 * 0.2 * r;

    const double* lengths = type == spring ? kSpringLinesMs : kPlateLinesMs;
    const double factor = type == room ? 0.55 : 1.0;
    const double rt = decaySeconds (decay, type) * r;
    // The damping corner is 1500 Hz at tone 0 and doubles every 10/3 of the knob, reaching 12 kHz
    // at 10.
    const double k = onePoleCoef (1500.0 * std::pow (2.0, 3.0 * tone / 10.0), r);
    for (int i = 0; i < 8; ++i)
    {
        lineDelay[i] = lengths[i] * factor * r / 1000.0;
        // Each trip round a line multiplies the signal by 10^(-3 d / rt), so after rt samples of
        // circulation it has fallen by 60 dB.
        lineGain[i] = std::pow (10.0, -3.0 * lineDelay[i] / rt);
        damping[i].k = k;
    }
}

void BlueSky::process (double a, double b) noexcept
{
    inGain += inGainK * (inGainTarget - inGain);

    double in = 0.5 * (a + b) * inGain;
    if (! std::isfinite (in))
        in = 0.0;
    preDelayLine.push (in);
    double k = preDelayLine.read (preDelay);
    for (auto& ap : diffusers)
        k = ap.process (k);

    double* y = lineOut;
    for (int i = 0; i < 8; ++i)
    {
        OnePole& d = damping[i];
        d.state += d.k * (lines[i].read (lineDelay[i]) - d.state);
        y[i] = d.state;
    }

    // Fast Hadamard transform, Sylvester order.
    const double p0 = y[0] + y[1], m0 = y[0] - y[1];
    const double p1 = y[2] + y[3], m1 = y[2] - y[3];
    const double p2 = y[4] + y[5], m2 = y[4] - y[5];
    const double p3 = y[6] + y[7], m3 = y[6] - y[7];
    const double q0 = p0 + p1, q1 = m0 + m1, q2 = p0 - p1, q3 = m0 - m1;
    const double q4 = p2 + p3, q5 = m2 + m3, q6 = p2 - p3, q7 = m2 - m3;
    const double h[8] = { q0 + q4, q1 + q5, q2 + q6, q3 + q7, q0 - q4, q1 - q5, q2 - q6, q3 - q7 };

    // 1/sqrt(8) keeps the Hadamard mix energy-preserving, so lineGain alone sets the decay.
    constexpr double kNorm = 0.35355339059327373;
    for (int i = 0; i < 8; ++i)
        lines[i].push (h[i] * kNorm * lineGain[i] + k);

    double wl = 0.35 * (y[0] + y[2] + y[4] + y[6]);
    double wr = 0.35 * (y[1] + y[3] + y[5] + y[7]);

    // Spring: the left wet signal passes through the dispersion allpasses, a 300 Hz one-pole
    // high-pass (input minus its low-passed state) and the 4 kHz low-pass. The right wet signal
    // then becomes mostly that left signal.
    if (type == spring)
    {
        for (auto& ap : springAps)
            wl = ap.process (wl);
        springHpState += springHpK * (wl - springHpState);
        wl = springLp.process (wl - springHpState);
        wr = 0.8 * wl + 0.2 * wr;
    }

    // Only an overflow inside the network can get here with a bad value (the input is
    // cleaned above); start the tail afresh rather than let it ring forever.
    if (! std::isfinite (wl + wr))
    {
        reset();
        wl = wr = 0.0;
    }

    // The dry part falls to half at full mix: mix 1 gives a/2 plus the wet signal.
    outL = a * (1.0 - mix / 2.0) + wl * mix;
    outR = b * (1.0 - mix / 2.0) + wr * mix;
}

void BlueSky::reset() noexcept
{
    for (auto& l : lines)
        l.clear();
    preDelayLine.clear();
    for (auto& d : damping)
        d.state = 0.0;
    springHpState = 0.0;
    springLp.clear();
    for (auto& ap : diffusers)
        ap.buffer.clear();
    for (auto& ap : springAps)
        ap.buffer.clear();
    for (double& v : lineOut)
        v = 0.0;
    outL = outR = 0.0;
}
} // namespace kelm
