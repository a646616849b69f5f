/*
 * Builds one 128-tap Kaiser-windowed sinc on first use and shares it between the 4x polyphase
 * up-sampler and the 4x decimator. Both keep their history twice over in a ring so that a run of
 * taps read from the newest entry never wraps.
 */
#include "Oversampling.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kelm
{

namespace
{
struct Prototype
{
    double h[128];

    Prototype()
    {
        const double i0Beta = kaiserI0 (7.0);
        double sum = 0.0;
        for (int i = 0; i < 128; ++i)
        {
            const double t = i - 63.5;
            // The sine argument 0.216·π per sub-sample puts the cut-off at 0.108 of the 4x rate,
            // which is 0.432 of the host rate.
            const double s = t == 0.0 ? 0.216 : std::sin (0.216 * kPi * t) / (kPi * t);
            const double u = 2.0 * i / 127.0 - 1.0;
            // `u` spans −1 to 1 across the taps, giving a Kaiser window with beta 7.
            const double w = kaiserI0 (7.0 * std::sqrt (std::max (0.0, 1.0 - u * u))) / i0Beta;
            h[i] = s * w;
        }
        // Normalising the sum to 1 gives unity gain at DC.
        for (int i = 0; i < 128; ++i)
            sum += h[i];
        for (int i = 0; i < 128; ++i)
            h[i] /= sum;
    }
};
} // namespace

double kaiserI0 (double x)
{
    double sum = 1.0;
    double term = 1.0;
    // The series terms are ((x/2)^k / k!)^2, each built from the previous one.
    for (int k = 1; k <= 39; ++k)
    {
        const double r = x / (2.0 * k);
        term *= r * r;
        sum += term;
    }
    return sum;
}

const double* firCoeffs()
{
    static const Prototype prototype;
    return prototype.h;
}

void Upsampler::clear()
{
    std::fill (std::begin (ring), std::end (ring), 0.0);
    pos = 0;
}

void Upsampler::process (double x, double* out)
{
    const double* h = firCoeffs();
    // `pos` steps backwards, so r[k] is the input from k host samples ago.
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
        // sub[0] lands at p and sub[3] at p − 3, so after `pos` moves to p − 3, r[k] is the
        // sub-sample from k steps ago.
        const int q = (p - j + 128) % 128;
        ring[q] = sub[j];
        ring[q + 128] = sub[j];
    }
    pos = (p - 3 + 128) % 128;
    const double* r = ring + pos;
    // Four partial sums side by side (taps k, k + 1, k + 2, k + 3), so that the additions do
    // not wait on each other.
    double acc[4] = { 0.0, 0.0, 0.0, 0.0 };
    for (int k = 0; k < 128; k += 4)
        for (int j = 0; j < 4; ++j)
            acc[j] += h[k + j] * r[k + j];
    return (acc[0] + acc[1]) + (acc[2] + acc[3]);
}

} // namespace kelm
