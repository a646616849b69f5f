// Test-only reference: the straightforward implementation of the valve models, the two amp
// circuits and the engine as they were before the speed work, kept unchanged so that the
// optimised engine can be compared with it. Everything else comes from the live engine.

#include "ReferenceHalfBand2x.h"

#include "Oversampling.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>

namespace kelm::reference::tube
{

HalfBand2x::HalfBand2x()
{
    std::memset (static_cast<void*> (this), 0, sizeof (*this));

    constexpr double pi = 3.14159265358979323846;
    const double i0Beta = kaiserI0 (8.0);
    for (int i = 0; i < 31; ++i)
    {
        const int d = i - 15;
        const double b = d == 0 ? 0.5 : std::sin (pi / 2.0 * d) / (pi * d);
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

void HalfBand2x::clear()
{
    std::fill (std::begin (upRing), std::end (upRing), 0.0);
    std::fill (std::begin (downRing), std::end (downRing), 0.0);
    upPos = 0;
    downPos = 0;
}

void HalfBand2x::up (double x, double& a, double& b)
{
    upPos = (upPos + 15) % 16;
    upRing[upPos] = x;
    upRing[upPos + 16] = x;
    const double* r = upRing + upPos;
    // Both sums side by side, each in its own order m = 0, 1, ...
    double sa = 0.0;
    double sb = 0.0;
    for (int m = 0; m < 15; ++m)
    {
        sa += taps[2 * m] * r[m];
        sb += taps[2 * m + 1] * r[m];
    }
    sa += taps[30] * r[15];
    a = 2.0 * sa;
    b = 2.0 * sb;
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
    double acc = 0.0;
    for (int k = 0; k < 31; ++k)
        acc += taps[k] * r[k];
    return acc;
}

} // namespace kelm::reference::tube
