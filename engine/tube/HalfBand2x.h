#pragma once

#include <cstdint>

namespace kelm
{
struct CircuitTestAccess;
}

namespace kelm::tube
{

// The amp circuits run at twice the four-times rate (through this filter) while the four-times
// rate is below this (Hz).
inline constexpr double kTwoTimesBelow = 300000.0;

// The circuits' rate over the four-times rate for a host rate: 2 or 1.
inline int circuitFactor (double hostRate) { return 4.0 * hostRate < kTwoTimesBelow ? 2 : 1; }

// 31-tap half-band filter for the extra two-times step around a valve circuit:
// up() turns one sub-sample into two samples at twice the rate, down() folds two
// processed samples back into one.
class HalfBand2x
{
public:
    HalfBand2x();

    // Clears the rings and positions; the taps stay.
    void reset();

    // One input at the lower rate gives the two samples a (first) and b (second) at twice the rate.
    void up (double x, double& a, double& b);

    // The two processed samples ya (first) and yb (second) give one output at the lower rate.
    double down (double ya, double yb);

    // One sub-sample through a circuit step that runs at `factor` times the sub-sample rate:
    // with 2 the step runs twice inside up and down, with 1 once on the sub-sample itself.
    template <typename Step>
    double processAt (int32_t factor, double x, Step&& step)
    {
        return factor == 2 ? process (x, step) : step (x);
    }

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

    static constexpr int kTaps = 31;
    static constexpr int kCentre = 15;

    double tap (int i) const { return taps[i]; }

private:
    friend struct kelm::CircuitTestAccess;

    double taps[kTaps];
    double upRing[32];
    double downRing[62];
    int32_t upPos;
    int32_t downPos;
};

} // namespace kelm::tube
