// Test-only reference: the straightforward implementation of the valve models, the two amp
// circuits and the engine as they were before the speed work, kept unchanged so that the
// optimised engine can be compared with it. Everything else comes from the live engine.

#include "ReferenceOversampling.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kelm::reference
{

void Upsampler::clear()
{
    std::fill (std::begin (ring), std::end (ring), 0.0);
    pos = 0;
}

void Upsampler::process (double x, double* out)
{
    const double* h = firCoeffs();
    pos = (pos + 31) % 32;
    ring[pos] = x;
    ring[pos + 32] = x;
    const double* r = ring + pos;
    // The four phases are summed side by side; each keeps its own order k = 0..31.
    double acc[4] = { 0.0, 0.0, 0.0, 0.0 };
    for (int k = 0; k < 32; ++k)
        for (int p = 0; p < 4; ++p)
            acc[p] += h[p + 4 * k] * r[k];
    for (int p = 0; p < 4; ++p)
        out[p] = 4.0 * acc[p];
}

void Decimator4x::clear()
{
    std::fill (std::begin (ring), std::end (ring), 0.0);
    pos = 0;
}

double Decimator4x::process (const double* sub)
{
    const double* h = firCoeffs();
    const int p = (pos + 127) % 128;
    for (int j = 0; j < 4; ++j)
    {
        const int q = (p - j + 128) % 128;
        ring[q] = sub[j];
        ring[q + 128] = sub[j];
    }
    pos = (p - 3 + 128) % 128;
    const double* r = ring + pos;
    double acc = 0.0;
    for (int k = 0; k < 128; ++k)
        acc += h[k] * r[k];
    return acc;
}

} // namespace kelm::reference
