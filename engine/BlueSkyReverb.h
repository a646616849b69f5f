#pragma once

#include "BiquadTdf2.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelm
{
// BlueSky, the reverb at the end of the pedal chain, run at the pedal rate (4 x host rate):
// pre-delay, four series allpass diffusers, an eight-line feedback delay network mixed by
// an unnormalised 8-point Hadamard matrix (scaled by 1/sqrt(8)) with a damping low-pass in
// every line, two wet outputs from alternate lines, and for the Spring type a dispersion
// chain of four allpasses with band-limiting.
//
// Use: `prepare(rate4x)` (allocates and clears), `setParams` (the parameter mapping),
// `snapToTargets()`, then `process` per pedal-rate sample.
class BlueSky
{
public:
    struct DelayBuffer
    {
        std::vector<double> data;
        int32_t size = 0;
        int32_t write = 0;

        void allocate (int32_t length);
        void clear() noexcept;
        void push (double v) noexcept
        {
            data[static_cast<size_t> (write)] = v;
            if (++write >= size)
                write = 0;
        }
        // Linear-interpolated read at distance d behind the last written sample; d is
        // limited to the buffer (a NaN becomes 0) before it becomes an index.
        double read (double d) const noexcept;
    };

    struct Allpass
    {
        DelayBuffer buffer;
        int32_t delay = 1;
        double gain = 0.0;

        void prepare (double rate, double ms, double g);
        double process (double x) noexcept;
    };

    struct OnePole
    {
        double k = 0.0;
        double state = 0.0;
    };

    enum Type : int32_t { room = 0, plate = 1, spring = 2 };

    DelayBuffer lines[8];
    DelayBuffer preDelayLine;
    OnePole damping[8];
    double springHpK = 0.0, springHpState = 0.0;
    BiquadTdf2 springLp;
    Allpass diffusers[4];
    Allpass springAps[4];
    double inGain = 0.0, inGainTarget = 0.0, inGainK = 0.0;
    double fs = 0.0, mix = 0.0, preDelay = 0.0;
    double lineDelay[8] = {};
    double lineGain[8] = {};
    double lineOut[8] = {};
    double outL = 0.0, outR = 0.0;
    int32_t type = plate;

    // Line lengths in ms: Room and Plate (Room scales them by 0.55), and Spring.
    static constexpr double kPlateLinesMs[8] = { 29.7, 37.1, 41.1, 43.7, 47.9, 53.3, 59.1, 61.7 };
    static constexpr double kSpringLinesMs[8] = { 13.1, 17.3, 19.1, 23.7, 29.3, 31.1, 37.7, 41.3 };

    void prepare (double rate4x);
    // Time in seconds in which the tail falls by 60 dB for a decay knob (0..10) and type.
    static double decaySeconds (double decay, int type);
    // Parameter mapping: knobs 0..10, type 0 Room, 1 Plate, 2 Spring (clamped).
    void setParams (bool on, double decay, double pre, double mixKnob, double tone, int newType);
    void snapToTargets() noexcept { inGain = inGainTarget; }

    void process (double left, double right) noexcept;

    // Clears every buffer and filter memory; keeps coefficients and targets.
    void reset() noexcept;
};
} // namespace kelm
