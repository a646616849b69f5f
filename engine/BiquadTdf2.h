#pragma once

namespace kelm
{
// Biquad in transposed direct form II with coefficients normalised by a0:
//   y = b0 u + s1;  s1 = s2 + b1 u - a1 y;  s2 = b2 u - a2 y.
// Default state is pass-through with zero memory. The design functions follow the
// Audio EQ Cookbook; every corner is first limited to 0.45 times the rate.
struct BiquadTdf2
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    double process (double u) noexcept
    {
        const double y = b0 * u + s1;
        s1 = s2 + b1 * u - a1 * y;
        s2 = b2 * u - a2 * y;
        return y;
    }

    void clear() noexcept { s1 = 0.0; s2 = 0.0; }
    void makePassThrough() noexcept { b0 = 1.0; b1 = b2 = a1 = a2 = 0.0; clear(); }

    // Peaking: A = 10^(dB/40), alpha = sin(w) / (2 q).
    void setPeaking (double freq, double q, double gainDb, double rate) noexcept;
    // Low-pass and high-pass: alpha = sin(w) / (2 q).
    void setLowPass (double freq, double q, double rate) noexcept;
    void setHighPass (double freq, double q, double rate) noexcept;
    // Shelves with slope alpha = sin(w) / (2 x 0.707) and the 2 sqrt(A) alpha term.
    void setLowShelf (double freq, double gainDb, double rate) noexcept;
    void setHighShelf (double freq, double gainDb, double rate) noexcept;
};

// One-pole coefficient 1 - exp(-2 pi f / rate), f limited to 0.45 rate.
double onePoleCoef (double freq, double rate) noexcept;
// Smoother coefficient 1 - exp(-1 / (t rate)) for a time constant t in seconds.
double timeCoef (double seconds, double rate) noexcept;
} // namespace kelm
