#include "tube/HalfBand2x.h"

#include "DspMath.h"
#include "Oversampling.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>

namespace kelm::tube
{

HalfBand2x::HalfBand2x()
{
    std::memset (static_cast<void*> (this), 0, sizeof (*this));

    const double i0Beta = kaiserI0 (8.0);
    for (int i = 0; i < 31; ++i)
    {
        const int d = i - 15;
        const double b = d == 0 ? 0.5 : std::sin (kPi / 2.0 * d) / (kPi * d);
        const double u = 2.0 * i / 30.0 - 1.0;
        const double w = kaiserI0 (8.0 * std::sqrt (std::max (0.0, 1.0 - u * u))) / i0Beta;
        taps[i] = b * w;
    }
    double sum = 0.0;
    for (int i = 0; i < 31; ++i)
        sum += taps[i];
    for (int i = 0; i < 31; ++i)
        taps[i] /= sum;
}

void HalfBand2x::reset()
{
    std::fill (std::begin (upRing), std::end (upRing), 0.0);
    std::fill (std::begin (downRing), std::end (downRing), 0.0);
    upPos = 0;
    downPos = 0;
}

// Every second tap of a half-band filter is zero apart from the centre; those taps come out
// of the window at rounding level (about 1e-17) and are left out of both sums.

void HalfBand2x::up (double x, double& a, double& b)
{
    upPos = (upPos + 15) % 16;
    upRing[upPos] = x;
    upRing[upPos + 16] = x;
    const double* r = upRing + upPos;
    // Four partial sums side by side, so that the additions do not wait on each other.
    double acc[4] = { 0.0, 0.0, 0.0, 0.0 };
    for (int m = 0; m < 16; m += 4)
        for (int j = 0; j < 4; ++j)
            acc[j] += taps[2 * (m + j)] * r[m + j];
    a = 2.0 * ((acc[0] + acc[1]) + (acc[2] + acc[3]));
    b = 2.0 * (taps[kCentre] * r[kCentre / 2]);
}

double HalfBand2x::down (double ya, double yb)
{
    int d = (downPos + 30) % 31;
    downRing[d] = ya;
    downRing[d + 31] = ya;
    d = d == 0 ? 30 : d - 1;
    downRing[d] = yb;
    downRing[d + 31] = yb;
    downPos = d;
    const double* r = downRing + downPos;
    double acc[4] = { 0.0, 0.0, 0.0, 0.0 };
    for (int k = 0; k < 32; k += 8)
        for (int j = 0; j < 4; ++j)
            acc[j] += taps[k + 2 * j] * r[k + 2 * j];
    return ((acc[0] + acc[1]) + (acc[2] + acc[3])) + taps[kCentre] * r[kCentre];
}

} // namespace kelm::tube
