#pragma once

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace kelm
{

// First-order high shelf used in the amp circuits' voicing: gain 1 at 0 Hz and
// g at half the rate, corner f (limited to 0.45 of the rate).
struct FirstOrderShelf
{
    double b0 = 1.0;
    double b1 = 0.0;
    double a1 = 0.0;
    double z1 = 0.0;

    void setHighShelf (double f, double g, double rate)
    {
        const double t = std::tan (kPi * std::min (f, 0.45 * rate) / rate);
        b0 = (g + t) / (t + 1.0);
        b1 = (t - g) / (t + 1.0);
        a1 = (t - 1.0) / (t + 1.0);
    }

    // Flat response: the shelf with unity gain, b0 = 1 and b1 = a1.
    void setPassThrough (double f, double rate) { setHighShelf (f, 1.0, rate); }

    // Clears the memory; the coefficients stay.
    void reset() { z1 = 0.0; }

    double process (double u)
    {
        const double y = b0 * u + z1;
        z1 = b1 * u - a1 * y;
        if (! (std::abs (z1) < 1.0e300)) // NaN or infinity would stay in the state for good
            z1 = 0.0;
        return y;
    }
};

} // namespace kelm
