#pragma once

#include <cmath>

namespace kelm::tube
{

// Passive treble-middle-bass tone network as a third-order filter (bilinear transform,
// pre-warped at 1 kHz), run in transposed direct form.
class TMBStack
{
public:
    // Component values (ohm, F) and rate; zeroes the state and forces the next set() to recompute.
    // In the order treble pot, bass pot, middle pot, slope resistor, treble, bass and middle capacitors.
    void prepare (double rTreble, double rBass, double rMid, double rSlope,
                  double cTreble, double cBass, double cMid, double sampleRate);

    // Pot positions, nominally 0..1. Recomputes the coefficients unless all three equal the
    // last ones exactly; the state is left untouched.
    void set (double treble, double mid, double bass);

    double process (double x)
    {
        const double y = b0 * x + s1;
        s1 = s2 + b1 * x - a1 * y;
        s2 = s3 + b2 * x - a2 * y;
        s3 = b3 * x - a3 * y;
        if (! (std::abs (s1 + s2 + s3) < 1.0e9)) // NaN, infinity or an absurd level in the state
            reset();
        return y;
    }

    // Zeroes the filter state.
    void reset() { s1 = s2 = s3 = 0.0; }

    double r1 = 0.0, r2 = 0.0, r3 = 0.0, r4 = 0.0;
    double c1 = 0.0, c2 = 0.0, c3 = 0.0;
    double fs = 48000.0;

    double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;

    double s1 = 0.0, s2 = 0.0, s3 = 0.0;

    double lastTreble = -1.0, lastMid = -1.0, lastBass = -1.0;
};

} // namespace kelm::tube
