/*
 * Stereo feedback delay: each sample reads both lines at the gliding delay plus a slow sine
 * offset, low-passes each read twice for feedback, writes input plus feedback, and mixes the dry
 * signal with the unfiltered reads. Delay time and input gain glide toward the targets set by
 * setParams. In ping-pong mode the summed input enters only the left line and each line feeds the
 * other.
 */
#include "Timeline.h"

#include "BiquadTdf2.h"
#include "NoteDivisions.h"

#include <algorithm>
#include <cmath>

namespace kelm
{
namespace
{
constexpr double kTwoPi = 6.28318530717958647692;

// Linear-interpolated read at distance d behind the last written sample. The distance is
// limited to the line (a NaN becomes 0) before it turns into an index.
double readLine (const double* buf, int32_t size, int32_t write, double d) noexcept
{
    const double maxD = static_cast<double> (size - 2);
    if (! (d >= 0.0))
        d = 0.0;
    else if (d > maxD)
        d = maxD;
    // write already points past the last sample, so d 0 reads that sample. For example, size 100,
    // write 3 and d 5.5 give p -3.5, which wraps to 96.5 and interpolates between slots 96 and 97.
    double p = static_cast<double> (write) - 1.0 - d;
    if (p < 0.0)
        p += size;
    if (p >= size)
        p -= size;
    const auto i = static_cast<int32_t> (p);
    const int32_t j = i + 1 < size ? i + 1 : 0;
    return buf[i] + (buf[j] - buf[i]) * (p - i);
}

double finiteOrZero (double v) noexcept { return std::isfinite (v) ? v : 0.0; }
} // namespace

int32_t Timeline::lineLength (double rate4x)
{
    // For example, a 192 kHz pedal rate gives 791808 + 8 = 791816 samples per line.
    return static_cast<int32_t> (std::ceil (rate4x * kMaxReadMs / 1000.0)) + 8;
}

void Timeline::prepare (double rate4x)
{
    fs = rate4x;
    sizeL = sizeR = lineLength (rate4x);
    bufL.assign (static_cast<size_t> (sizeL), 0.0);
    bufR.assign (static_cast<size_t> (sizeR), 0.0);
    writeL = writeR = 0;
    lp1L = lp2L = lp1R = lp2R = 0.0;
    delay = delayTarget = 0.38 * rate4x;
    delayK = timeCoef (0.15, rate4x);
    inGainK = timeCoef (0.02, rate4x);
    phase = 0.0;
    outL = outR = 0.0;
}

double Timeline::delayTimeMs (bool sync, int div, double bpm, double timeMs)
{
    if (sync)
    {
        const double tempo = bpm > 1.0 ? bpm : 120.0;
        // A one-beat division at 120 bpm gives 500 ms.
        const double t = kDivBeats[std::clamp (div, 0, kNumDivisions - 1)] * 60000.0 / tempo;
        return std::clamp (t, 20.0, kMaxDelayMs);
    }
    return std::clamp (timeMs, 60.0, 1500.0);
}

void Timeline::setParams (bool on, double timeMs, double repeats, double mixKnob, double filter, double mod, bool ping)
{
    const double r = fs;
    delayTarget = timeMs * r / 1000.0;
    inGainTarget = on ? 1.0 : 0.0;
    // Feedback tops out at 0.92 with repeats at 10.
    feedback = repeats / 10.0 * 0.92;
    mix = mixKnob / 10.0;
    pingPong = ping;
    // The feedback cutoff runs from 800 Hz at filter 0 to 12 kHz at filter 10.
    const double k = onePoleCoef (800.0 * std::pow (15.0, filter / 10.0), r);
    lp1KL = lp2KL = lp1KR = lp2KR = k;
    // Mod 10 gives 4 ms of depth in samples, swept by a 0.6 Hz sine.
    modDepth = mod / 10.0 * 0.004 * r;
    phaseInc = 0.6 / r;
}

std::pair<double, double> Timeline::process (double a, double b) noexcept
{
    inGain += inGainK * (inGainTarget - inGain);
    delay += delayK * (delayTarget - delay);

    phase += phaseInc;
    if (phase >= 1.0)
        phase -= 1.0;
    // m runs from 0 to modDepth, so the modulation only lengthens the delay.
    const double m = modDepth * (0.5 + 0.5 * std::sin (kTwoPi * phase));

    const double u = readLine (bufL.data(), sizeL, writeL, delay + m);
    // Without ping-pong the right line reads 3% farther back: a 500 ms delay reads at 515 ms.
    const double v = readLine (bufR.data(), sizeR, writeR, (pingPong ? delay : delay * kRightSpread) + m);

    lp1L += lp1KL * (u - lp1L);
    lp2L += lp2KL * (lp1L - lp2L);
    lp1R += lp1KR * (v - lp1R);
    lp2R += lp2KR * (lp1R - lp2R);
    // Non-finite filter states are zeroed so the feedback path recovers.
    if (! std::isfinite (lp2L + lp2R))
        lp1L = lp2L = lp1R = lp2R = 0.0;

    // Only finite values enter the lines, so a bad input sample cannot stay in the loop.
    if (pingPong)
    {
        bufL[static_cast<size_t> (writeL)] = finiteOrZero (0.5 * (a + b) * inGain + lp2R * feedback);
        bufR[static_cast<size_t> (writeR)] = finiteOrZero (lp2L * feedback);
    }
    else
    {
        bufL[static_cast<size_t> (writeL)] = finiteOrZero (a * inGain + lp2L * feedback);
        bufR[static_cast<size_t> (writeR)] = finiteOrZero (b * inGain + lp2R * feedback);
    }
    if (++writeL >= sizeL)
        writeL = 0;
    if (++writeR >= sizeR)
        writeR = 0;

    // Dry falls only to half: mix 1 gives dry 0.5 and wet 1, and mix 0 gives the dry input alone.
    outL = a * (1.0 - mix / 2.0) + u * mix;
    outR = b * (1.0 - mix / 2.0) + v * mix;
    return { outL, outR };
}

void Timeline::reset() noexcept
{
    // Delay time, input gain and coefficients survive the reset; only signal memory and phase
    // clear.
    std::fill (bufL.begin(), bufL.end(), 0.0);
    std::fill (bufR.begin(), bufR.end(), 0.0);
    writeL = writeR = 0;
    lp1L = lp2L = lp1R = lp2R = 0.0;
    phase = 0.0;
    outL = outR = 0.0;
}
} // namespace kelm
