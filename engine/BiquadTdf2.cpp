/*
 * Designs the biquad coefficients and the one-pole and smoother coefficients. Each design turns
 * the corner into an angle w through limitedOmega, forms the cookbook terms and divides every
 * coefficient by a0, which lets process assume a0 = 1. The designs change only the coefficients
 * and leave s1 and s2 alone, so a filter can be redesigned while it runs, without a reset.
 */
#include "BiquadTdf2.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace kelm
{
namespace
{
constexpr double kShelfQ = 0.707;

double limitedOmega (double freq, double rate) noexcept
{
    // Example: a 30 kHz corner at 48 kHz is limited to 21.6 kHz, keeping w below pi.
    return 2.0 * kPi * std::min (freq, 0.45 * rate) / rate;
}
} // namespace

void BiquadTdf2::setPeaking (double freq, double q, double gainDb, double rate) noexcept
{
    const double w = limitedOmega (freq, rate);
    const double cs = std::cos (w), sn = std::sin (w);
    const double alpha = sn / (2.0 * q);
    // At 0 dB, A is 1, so the numerator equals the denominator and the peaking filter passes the
    // signal unchanged.
    const double A = std::pow (10.0, gainDb / 40.0);
    const double a0 = 1.0 + alpha / A;
    b0 = (1.0 + alpha * A) / a0;
    b1 = -2.0 * cs / a0;
    b2 = (1.0 - alpha * A) / a0;
    // In a peaking design b1 and a1 are the same value, -2 cos(w) / a0.
    a1 = b1;
    a2 = (1.0 - alpha / A) / a0;
}

void BiquadTdf2::setLowPass (double freq, double q, double rate) noexcept
{
    const double w = limitedOmega (freq, rate);
    const double cs = std::cos (w), sn = std::sin (w);
    const double alpha = sn / (2.0 * q);
    const double a0 = 1.0 + alpha;
    b0 = 0.5 * (1.0 - cs) / a0;
    b1 = (1.0 - cs) / a0;
    b2 = b0;
    a1 = -2.0 * cs / a0;
    a2 = (1.0 - alpha) / a0;
}

void BiquadTdf2::setHighPass (double freq, double q, double rate) noexcept
{
    const double w = limitedOmega (freq, rate);
    const double cs = std::cos (w), sn = std::sin (w);
    const double alpha = sn / (2.0 * q);
    const double a0 = 1.0 + alpha;
    b0 = 0.5 * (1.0 + cs) / a0;
    b1 = -(1.0 + cs) / a0;
    b2 = b0;
    a1 = -2.0 * cs / a0;
    a2 = (1.0 - alpha) / a0;
}

void BiquadTdf2::setLowShelf (double freq, double gainDb, double rate) noexcept
{
    const double w = limitedOmega (freq, rate);
    const double cs = std::cos (w), sn = std::sin (w);
    const double A = std::pow (10.0, gainDb / 40.0);
    const double beta = 2.0 * std::sqrt (A) * sn / (2.0 * kShelfQ);
    const double a0 = (A + 1.0) + (A - 1.0) * cs + beta;
    b0 = A * ((A + 1.0) - (A - 1.0) * cs + beta) / a0;
    b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs) / a0;
    b2 = A * ((A + 1.0) - (A - 1.0) * cs - beta) / a0;
    a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs) / a0;
    a2 = ((A + 1.0) + (A - 1.0) * cs - beta) / a0;
}

void BiquadTdf2::setHighShelf (double freq, double gainDb, double rate) noexcept
{
    const double w = limitedOmega (freq, rate);
    const double cs = std::cos (w), sn = std::sin (w);
    const double A = std::pow (10.0, gainDb / 40.0);
    const double beta = 2.0 * std::sqrt (A) * sn / (2.0 * kShelfQ);
    const double a0 = (A + 1.0) - (A - 1.0) * cs + beta;
    b0 = A * ((A + 1.0) + (A - 1.0) * cs + beta) / a0;
    b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs) / a0;
    b2 = A * ((A + 1.0) + (A - 1.0) * cs - beta) / a0;
    a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs) / a0;
    a2 = ((A + 1.0) - (A - 1.0) * cs - beta) / a0;
}

double onePoleCoef (double freq, double rate) noexcept
{
    // Example: 1 kHz at 48 kHz gives 1 - exp(-0.1309) ≈ 0.123.
    return 1.0 - std::exp (-2.0 * kPi * std::min (freq, 0.45 * rate) / rate);
}

double timeCoef (double seconds, double rate) noexcept
{
    // Example: 0.02 s at 48 kHz gives 1 - exp(-1/960) ≈ 0.00104 per sample.
    return 1.0 - std::exp (-1.0 / (seconds * rate));
}
} // namespace kelm
