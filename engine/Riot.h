#pragma once

#include "BiquadTdf2.h"

#include <cstdint>

namespace kelm
{
// Riot, the distortion pedal at the head of the chain, run at the pedal rate: input
// high-pass, voicing peak, 6.5 kHz smoothing, one of three clippers, tone low-pass and a
// 20 Hz DC blocker, with a 20 ms on/off crossfade.
class Riot
{
public:
    enum Voice : int32_t { organic = 0, tight = 1, vintage = 2 };

    double hpK = 0.0, hpState = 0.0;
    double lpK = 0.0, lpState = 0.0;
    double dcK = 0.0, dcState = 0.0;
    BiquadTdf2 pre, tone;
    double enable = 0.0, enableTarget = 0.0, enableK = 0.0;
    double fs = 0.0, drive = 1.0, level = 0.0;
    int32_t voice = tight;

    // Sets the rate and the fixed coefficients and clears the state.
    void prepare (double rate4x);
    // Parameter mapping: knobs 0..10, voicing 0..2 (clamped).
    void setParams (bool on, double dist, double levelKnob, double toneKnob, int voicing);
    double process (double x) noexcept;
    void reset() noexcept;
};
} // namespace kelm
