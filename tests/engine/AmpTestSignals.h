#pragma once

// Signal helpers shared by the amp-circuit tests: sine bursts at the 4x rate and
// a plain DFT for the level of single harmonics.

#include "DspMath.h"

#include <cmath>
#include <complex>
#include <vector>

namespace kelm::test
{

using kelm::kPi;

// Runs `step` (one 4x sub-sample in, one out) over a sine of `freq` Hz and `amp`
// volts for `seconds`, returning every output sample.
template <typename Step>
std::vector<double> runSine (Step&& step, double rate4x, double freq, double amp, double seconds)
{
    const int n = static_cast<int> (seconds * rate4x);
    std::vector<double> out (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        out[static_cast<size_t> (i)] = step (amp * std::sin (2.0 * kPi * freq * i / rate4x));
    return out;
}

// Amplitude of the component at `freq` over the last `count` samples of `y`.
inline double toneAmplitude (const std::vector<double>& y, double rate, double freq, size_t count)
{
    std::complex<double> acc = 0.0;
    const size_t start = y.size() - count;
    for (size_t i = start; i < y.size(); ++i)
        acc += y[i] * std::polar (1.0, -2.0 * kPi * freq * static_cast<double> (i) / rate);
    return 2.0 * std::abs (acc) / static_cast<double> (count);
}

// Total harmonic distortion (harmonics 2..10 over the fundamental) of the last
// `count` samples, which must hold whole periods of `freq`.
inline double thd (const std::vector<double>& y, double rate, double freq, size_t count)
{
    const double h1 = toneAmplitude (y, rate, freq, count);
    double sum = 0.0;
    for (int k = 2; k <= 10; ++k)
    {
        const double hk = toneAmplitude (y, rate, k * freq, count);
        sum += hk * hk;
    }
    return std::sqrt (sum) / h1;
}

inline double rms (const std::vector<double>& y, size_t count)
{
    double sum = 0.0;
    for (size_t i = y.size() - count; i < y.size(); ++i)
        sum += y[i] * y[i];
    return std::sqrt (sum / static_cast<double> (count));
}

inline double peak (const std::vector<double>& y, size_t from = 0)
{
    double p = 0.0;
    for (size_t i = from; i < y.size(); ++i)
        p = std::max (p, std::abs (y[i]));
    return p;
}

} // namespace kelm::test
