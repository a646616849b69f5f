#pragma once

#include <cstdint>

namespace kelm
{

// Linear-interpolated read of a circular delay line at distance d behind the last written
// sample. The distance is limited to the line (a NaN becomes 0) before it turns into an index.
inline double readDelayLine (const double* buf, int32_t size, int32_t write, double d) noexcept
{
    const double maxD = static_cast<double> (size - 2);
    if (! (d >= 0.0))
        d = 0.0;
    else if (d > maxD)
        d = maxD;
    double p = static_cast<double> (write) - 1.0 - d;
    if (p < 0.0)
        p += size;
    if (p >= size)
        p -= size;
    const auto i = static_cast<int32_t> (p);
    const int32_t j = i + 1 < size ? i + 1 : 0;
    return buf[i] + (buf[j] - buf[i]) * (p - i);
}

} // namespace kelm
