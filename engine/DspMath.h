#pragma once

#include <algorithm>
#include <cmath>

// Small helpers shared by the engine's models.
namespace kelm
{

inline constexpr double kPi = 3.14159265358979323846;

// One-pole coefficient for a corner frequency f at a rate: 1 - exp(-2 pi f / rate).
inline double cornerCoef (double f, double rate) { return 1.0 - std::exp (-2.0 * kPi * f / rate); }

// A non-finite sample counts as silence.
inline double finiteOrZero (double x) { return std::isfinite (x) ? x : 0.0; }

// One step of a one-pole glide toward a target.
inline void glide (double& state, double target, double k) { state += k * (target - state); }

// Audio-taper pot: knob fraction to wiper position, 0 below 0, 1 at and above 1.
inline double potLaw (double x)
{
    if (x < 0.0)
        return 0.0;
    return (std::pow (10.0, 2.0 * std::min (x, 1.0)) - 1.0) / 99.0;
}

} // namespace kelm

namespace kelm
{

// tanh through one exponential: (e^2x - 1) / (e^2x + 1), saturated beyond |x| = 20 where
// tanh rounds to +-1. Absolute error below 4e-16 (the exponential's rounding, carried through
// the quotient); a NaN stays NaN.
inline double tanhViaExp (double x)
{
    if (x > 20.0)
        return 1.0;
    if (x < -20.0)
        return -1.0;
    const double e = std::exp (2.0 * x);
    return (e - 1.0) / (e + 1.0);
}

} // namespace kelm
