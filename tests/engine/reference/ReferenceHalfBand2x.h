#pragma once

// Test-only reference: the straightforward implementation of the valve models, the two amp
// circuits and the engine as they were before the speed work, kept unchanged so that the
// optimised engine can be compared with it. Everything else comes from the live engine.

#include <cstdint>

namespace kelm::reference::tube
{

// 31-tap half-band filter for the extra two-times step around a valve circuit:
// up() turns one sub-sample into two samples at twice the rate, down() folds two
// processed samples back into one.
class HalfBand2x
{
public:
    HalfBand2x();

    // Clears the rings and positions; the taps stay.
    void clear();

    // One input at the lower rate gives the two samples a (first) and b (second) at twice the rate.
    void up (double x, double& a, double& b);

    // The two processed samples ya (first) and yb (second) give one output at the lower rate.
    double down (double ya, double yb);

    // Convenience: up, step(a), step(b), down.
    template <typename Step>
    double process (double x, Step&& step)
    {
        double a, b;
        up (x, a, b);
        const double ya = step (a);
        const double yb = step (b);
        return down (ya, yb);
    }

    double taps[31];
    double upRing[32];
    double downRing[62];
    int32_t upPos;
    int32_t downPos;
};

} // namespace kelm::reference::tube
