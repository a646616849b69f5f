#pragma once

#include <cstdint>

#include "FirstOrderShelf.h"
#include "tube/HalfBand2x.h"
#include "tube/PowerAmp.h"
#include "tube/ToneStack.h"
#include "tube/TriodeStage.h"

namespace kelm
{

class HD15Circuit;

// The MT 15: a shared input valve, then a Clean channel (tone stack, volume, boost
// shelf, two valves) and a Lead channel (gain, bright shelf, four valves, tone
// stack, master), crossfaded into an output valve that drives a push-pull pair of
// 6L6 in fixed bias with presence and half power. Called once per 4x sub-sample;
// when the circuit rate is twice the 4x rate it wraps its core step in the
// half-band 2x filter.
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

    // Sets the rates for a host rate without preparing the models, so that controls applied
    // before the first preparation already work with the right rate.
    void setHostRate (double hostRate);

    // Sets the rates, prepares valves, tone stacks, shelves and power amp, clears the
    // half-band rings and the shelf memories and snaps the channel crossfade. The three
    // level glides keep their positions.
    void prepare (double hostRate);

    // Maps the knobs and switches onto the circuit.
    void setControls (const Controls& c);

    // One 4x sub-sample in (volts at the input grid), one out.
    double process (double x);

    // Returns every signal state to its quiescent value (coefficients and tables stay).
    void reset();

    int32_t factor() const { return twoTimes; }
    double stageRate() const { return rate; }
    // Crossfade between the channels: 0 Clean .. 1 Lead.
    double channelMix() const { return mix; }
    // Target of the lead gain (pot position 0..1).
    double leadGainTarget() const { return leadGainGoal; }
    const tube::TriodeStage& stage (int i) const { return stages[i]; }
    const tube::TMBStack& cleanTone() const { return cleanStack; }
    const tube::PowerAmp& powerAmp() const { return power; }

private:
    friend struct CircuitTestAccess;
    friend void processAmpPair (HD15Circuit&, MT15Circuit&, double, double, double&, double&);

    // The core step at the circuit rate in three parts (input valve, channels and output
    // valve, power amp), so that both amps can run their parts alternately.
    double front (double x);
    double middle (double v);
    double back (double p) { return power.process (p); }
    double coreStep (double x) { return back (middle (front (x))); }
    // Restarts from the quiescent point when the chain overflowed (absurdly large input).
    double guardOutput (double y);

    double rate = 0.0;
    int32_t twoTimes = 1;
    int32_t channel = 0;

    // Values the mapping keeps to skip recomputing unchanged shelves; -1 forces
    // the next mapping to recompute.
    double mappedGain = -1.0;
    int32_t mappedBoost = -1;

    tube::TriodeStage stages[kNumStages];
    tube::TMBStack cleanStack;
    tube::TMBStack leadStack;
    FirstOrderShelf leadShelf;
    FirstOrderShelf cleanShelf;
    tube::PowerAmp power;
    tube::HalfBand2x halfBand;

    double cleanVolGoal = 0.1;
    double leadGainGoal = 0.1;
    double masterGoal = 0.1;
    double cleanVol = 0.1;
    double leadGain = 0.1;
    double master = 0.1;
    double mix = 1.0;
};

} // namespace kelm
