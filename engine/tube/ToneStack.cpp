/*
 * Computes the digital coefficients of the passive treble-middle-bass network from its component
 * values and three pot positions. prepare() stores the components and rate, zeroes the state and
 * sets the remembered positions to -1, so a set() with positions in 0..1 never matches them and
 * always recomputes. set() turns the knobs into pot fractions, builds the analog numerator B1..B3
 * and denominator A1..A3, and maps them through the bilinear transform to b0..b3 and a1..a3, which
 * process() in the header runs.
 */
#include "tube/ToneStack.h"

#include "DspMath.h"

#include <cmath>

namespace kelm::tube
{

void TMBStack::prepare (double rTreble, double rBass, double rMid, double rSlope,
                        double cTreble, double cBass, double cMid, double sampleRate)
{
    r1 = rTreble;
    r2 = rBass;
    r3 = rMid;
    r4 = rSlope;
    c1 = cTreble;
    c2 = cBass;
    c3 = cMid;
    fs = sampleRate;
    reset();
    lastTreble = lastMid = lastBass = -1.0;
}

void TMBStack::set (double treble, double mid, double bass)
{
    // The equality test is exact, and NaN never equals itself, so a NaN knob recomputes on every
    // call.
    if (treble == lastTreble && mid == lastMid && bass == lastBass)
        return;
    lastTreble = treble;
    lastMid = mid;
    lastBass = bass;

    // Pot positions; the comparisons also send a NaN knob to the low end.
    const double t = treble > 0.0 ? (treble < 1.0 ? treble : 1.0) : 0.0;
    // The middle fraction is floored at 0.001, so mid 0 or below gives m = 0.001, not zero.
    const double m = mid > 0.001 ? (mid < 1.0 ? mid : 1.0) : 0.001;
    // The bass taper is exponential: bass 1 gives l = 1, bass 0.5 gives exp(-1.7) ≈ 0.18, and a
    // negative or NaN bass gives the bass-0 value exp(-3.4).
    const double l = bass >= 0.0 ? std::exp ((std::min (bass, 1.0) - 1.0) * 3.4) : 0.03337326996032608;

    const double R1 = r1, R2 = r2, R3 = r3, R4 = r4;
    const double C1 = c1, C2 = c2, C3 = c3;

    // The analog response is (B1 s + B2 s^2 + B3 s^3) / (1 + A1 s + A2 s^2 + A3 s^3), with no
    // constant numerator term, so the gain at DC is zero.
    const double B1 = t * C1 * R1 + m * C3 * R3 + l * (C1 * R2 + C2 * R2) + (C1 * R3 + C2 * R3);

    const double B2 = t * (C1 * C2 * R1 * R4 + C1 * C3 * R1 * R4)
                    - m * m * (C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3)
                    + m * (C1 * C3 * R1 * R3 + C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3)
                    + l * (C1 * C2 * R1 * R2 + C1 * C2 * R2 * R4 + C1 * C3 * R2 * R4)
                    + l * m * (C1 * C3 * R2 * R3 + C2 * C3 * R2 * R3)
                    + (C1 * C2 * R1 * R3 + C1 * C2 * R3 * R4 + C1 * C3 * R3 * R4);

    const double B3 = l * m * (C1 * C2 * C3 * R1 * R2 * R3 + C1 * C2 * C3 * R2 * R3 * R4)
                    - m * m * (C1 * C2 * C3 * R1 * R3 * R3 + C1 * C2 * C3 * R3 * R3 * R4)
                    + m * (C1 * C2 * C3 * R1 * R3 * R3 + C1 * C2 * C3 * R3 * R3 * R4)
                    + t * C1 * C2 * C3 * R1 * R3 * R4
                    - t * m * C1 * C2 * C3 * R1 * R3 * R4
                    + t * l * C1 * C2 * C3 * R1 * R2 * R4;

    const double A1 = (C1 * R1 + C1 * R3 + C2 * R3 + C2 * R4 + C3 * R4) + m * C3 * R3 + l * (C1 * R2 + C2 * R2);

    const double A2 = m * (C1 * C3 * R1 * R3 - C2 * C3 * R3 * R4 + C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3)
                    + l * m * (C1 * C3 * R2 * R3 + C2 * C3 * R2 * R3)
                    - m * m * (C1 * C3 * R3 * R3 + C2 * C3 * R3 * R3)
                    + l * (C1 * C2 * R2 * R4 + C1 * C2 * R1 * R2 + C1 * C3 * R2 * R4 + C2 * C3 * R2 * R4)
                    + (C1 * C2 * R1 * R4 + C1 * C3 * R1 * R4 + C1 * C2 * R3 * R4 + C1 * C2 * R1 * R3
                       + C1 * C3 * R3 * R4 + C2 * C3 * R3 * R4);

    const double A3 = l * m * (C1 * C2 * C3 * R1 * R2 * R3 + C1 * C2 * C3 * R2 * R3 * R4)
                    - m * m * (C1 * C2 * C3 * R1 * R3 * R3 + C1 * C2 * C3 * R3 * R3 * R4)
                    + m * (C1 * C2 * C3 * R3 * R3 * R4 + C1 * C2 * C3 * R1 * R3 * R3 - C1 * C2 * C3 * R1 * R3 * R4)
                    + l * C1 * C2 * C3 * R1 * R2 * R4
                    + C1 * C2 * C3 * R1 * R3 * R4;

    // Bilinear transform pre-warped at 1 kHz.
    const double k = 2.0 * kPi * 1000.0 / std::tan (kPi * 1000.0 / fs);
    const double k2 = k * k;
    const double k3 = k2 * k;
    // q is the z^0 coefficient of the transformed denominator; dividing every coefficient by it
    // gives a0 = 1, which process() relies on.
    const double q = 1.0 + A1 * k + A2 * k2 + A3 * k3;

    b0 = (B1 * k + B2 * k2 + B3 * k3) / q;
    b1 = (B1 * k - B2 * k2 - 3.0 * B3 * k3) / q;
    b2 = (-B1 * k - B2 * k2 + 3.0 * B3 * k3) / q;
    b3 = (-B1 * k + B2 * k2 - B3 * k3) / q;
    a1 = (3.0 + A1 * k - A2 * k2 - 3.0 * A3 * k3) / q;
    a2 = (3.0 - A1 * k - A2 * k2 + 3.0 * A3 * k3) / q;
    a3 = (1.0 - A1 * k + A2 * k2 - A3 * k3) / q;
}

} // namespace kelm::tube
