#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kelm
{
// Stereo delay of the pedal chain, run at the pedal rate (4 x host rate): two lines with
// modulated fractional reads, a smoothed delay time, two one-pole low-passes in each
// feedback path, optional ping-pong and a dry/wet mix.
//
// Use: `prepare(rate4x)` (allocates and clears), then `setParams` (the parameter
// mapping; the engine may also write the targets directly), then `snapToTargets()` so
// the first block starts without a glide; then `process` per pedal-rate sample.
class Timeline
{
public:
    std::vector<double> bufL;
    int32_t sizeL = 0, writeL = 0;
    std::vector<double> bufR;
    int32_t sizeR = 0, writeR = 0;

    double lp1KL = 0.0, lp1L = 0.0, lp2KL = 0.0, lp2L = 0.0;
    double lp1KR = 0.0, lp1R = 0.0, lp2KR = 0.0, lp2R = 0.0;

    double inGain = 0.0, inGainTarget = 0.0, inGainK = 0.0;
    double delay = 0.0, delayTarget = 0.0, delayK = 0.0;

    double fs = 0.0, feedback = 0.0, mix = 0.0, modDepth = 0.0, phaseInc = 0.0, phase = 0.0;

    double outL = 0.0, outR = 0.0;
    bool pingPong = false;

    // Longest delay time the mapping produces (synced times are clamped to it), the
    // right-line spread without ping-pong and the deepest modulation.
    static constexpr double kMaxDelayMs = 4000.0;
    static constexpr double kRightSpread = 1.03;
    static constexpr double kMaxModMs = 4.0;
    // Farthest distance any read asks for: 4000 ms x 1.03 + 4 ms.
    static constexpr double kMaxReadMs = 4124.0;

    // Line length in samples for a pedal rate: the farthest read plus 8 samples.
    static int32_t lineLength (double rate4x);

    void prepare (double rate4x);
    // Delay time in ms for the mapping: tempo-synced division (index clamped to 0..13,
    // bpm of 1 or less taken as 120) clamped to 20..4000, else timeMs clamped to 60..1500.
    static double delayTimeMs (bool sync, int div, double bpm, double timeMs);
    // Parameter mapping: knobs 0..10, delay time in ms as given by delayTimeMs.
    void setParams (bool on, double timeMs, double repeats, double mixKnob, double filter, double mod, bool ping);
    void snapToTargets() noexcept { inGain = inGainTarget; delay = delayTarget; }

    std::pair<double, double> process (double left, double right) noexcept;

    // Clears lines, filters and phase; keeps coefficients and targets.
    void reset() noexcept;
};
} // namespace kelm
