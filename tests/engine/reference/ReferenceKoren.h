#pragma once

// Test-only reference: the straightforward implementation of the valve models, the two amp
// circuits and the engine as they were before the speed work, kept unchanged so that the
// optimised engine can be compared with it. Everything else comes from the live engine.

#include <cmath>

namespace kelm::reference::tube
{

// log(1 + e^z) with the cheap forms at both ends.
inline double softplus (double z)
{
    if (z > 30.0)
        return z;
    if (z < -30.0)
        return std::exp (z);
    return std::log1p (std::exp (z));
}

// Koren's triode plate current with the 12AX7 constants (mu 100, Ex 1.4, Kg1 1060, Kp 600, Kvb 300).
inline double koren12AX7 (double vgk, double vpk)
{
    if (vpk <= 0.0)
        return 0.0;
    const double z = 600.0 * (0.01 + vgk / std::sqrt (300.0 + vpk * vpk));
    const double e = vpk / 600.0 * softplus (z);
    return e > 0.0 ? 2.0 * std::pow (e, 1.4) / 1060.0 : 0.0;
}

// Clamps a fractional table index to [0, hi]; a NaN index becomes 0. Finite indices are
// clamped exactly as std::clamp would.
inline double clampIndex (double u, double hi)
{
    u = u > 0.0 ? u : 0.0;
    return u < hi ? u : hi;
}

} // namespace kelm::reference::tube
