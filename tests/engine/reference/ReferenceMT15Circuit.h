#pragma once

// Test-only reference: the straightforward implementation of the valve models, the two amp
// circuits and the engine as they were before the speed work, kept unchanged so that the
// optimised engine can be compared with it. Everything else comes from the live engine.

#include <cstdint>

#include "FirstOrderShelf.h"
#include "ReferenceHalfBand2x.h"
#include "ReferencePowerAmp.h"
#include "tube/ToneStack.h"
#include "ReferenceTriodeStage.h"

namespace kelm::reference::tube
{
using kelm::tube::TMBStack;
} // namespace kelm::reference::tube

namespace kelm::reference
{

// The MT 15: a shared input valve, then a Clean channel (tone stack, volume, boost
// shelf, two valves) and a Lead channel (gain, bright shelf, four valves, tone
// stack, master), crossfaded into an output valve that drives a push-pull pair of
// 6L6 in fixed bias with presence and half power. `tick` runs one circuit-rate
// sample; with factor 2 the engine wraps it in `halfBand`'s 2x step.
class MT15Circuit
{
public:
    // Knob positions 0..10 (with any "both amps" offsets already added), switches
    // and the channel (0 Clean, 1 Lead).
    struct Controls
    {
        int32_t channel = 0;
        double cleanVol = 6.0;
        double cleanTreble = 6.0;
        double cleanMid = 5.0;
        double cleanBass = 5.0;
        bool boost = false;
        double gain = 5.0;
        double master = 5.0;
        double leadTreble = 6.0;
        double leadMid = 5.0;
        double leadBass = 5.0;
        bool overdrive = false;
        double presence = 5.0;
        bool half = false;
    };

    static constexpr int kNumStages = 8;

    // Component values of stage i (0 input, 1-2 Clean, 3-6 Lead, 7 output) and of
    // the power amp.
    static tube::StageSpec stageSpec (int i);
    static tube::PowerAmpSpec powerSpec();

    // Sets the rates for the host rate, prepares valves, tone stacks, shelves and
    // power amp, clears the half-band rings and snaps the channel crossfade. The
    // three level glides keep their positions.
    void prepare (double hostRate);

    // Maps the knobs and switches onto the circuit.
    void setControls (const Controls& c);

    // One circuit-rate sample in (volts at the input grid), one out.
    double tick (double x);

    // Returns every signal state to its quiescent value (coefficients and tables stay).
    void resetState();

    double rate4x = 0.0;
    double stageRate = 0.0;
    double stageDt = 0.0;
    int32_t factor = 1;
    int32_t channel = 0;

    // Values the mapping keeps to skip recomputing unchanged shelves; -1 forces
    // the next mapping to recompute.
    double mappedGain = -1.0;
    int32_t mappedBoost = -1;

    tube::TriodeStage stages[kNumStages];
    tube::TMBStack cleanTone;
    tube::TMBStack leadTone;
    FirstOrderShelf leadShelf;
    FirstOrderShelf cleanShelf;
    tube::PowerAmp power;
    tube::HalfBand2x halfBand;

    double cleanVolTarget = 0.1;
    double leadGainTarget = 0.1;
    double masterTarget = 0.1;
    double cleanVol = 0.1;
    double leadGain = 0.1;
    double master = 0.1;
    double channelMix = 1.0;
};

} // namespace kelm::reference
