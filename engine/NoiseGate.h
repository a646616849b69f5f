#pragma once

#include <cmath>

namespace kelm
{

// Input noise gate: an envelope follower with separate rise and fall coefficients drives a
// gain that opens quickly and closes slowly. A threshold of 0 switches the gate off; the
// signal then passes and the state stays as it was.
struct NoiseGate
{
    double env = 0.0;
    double gain = 1.0;
    double attackCoef = 0.0;
    double releaseCoef = 0.0;
    double openCoef = 0.0;
    double closeCoef = 0.0;
    double threshold = 0.0;

    // Envelope 0, gain 1 and the four coefficients for the host rate.
    void prepare (double rate)
    {
        env = 0.0;
        gain = 1.0;
        attackCoef = timeCoef (0.001, rate);
        releaseCoef = timeCoef (0.05, rate);
        openCoef = timeCoef (0.002, rate);
        closeCoef = timeCoef (0.08, rate);
    }

    double process (double s)
    {
        if (threshold == 0.0)
            return s;

        const double a = std::abs (s);
        env += (a > env ? attackCoef : releaseCoef) * (a - env);
        const double t = env > threshold ? 1.0 : 0.0;
        gain += (t > gain ? openCoef : closeCoef) * (t - gain);
        return s * gain;
    }

    static double timeCoef (double seconds, double rate) { return 1.0 - std::exp (-1.0 / (seconds * rate)); }
};

} // namespace kelm
