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

// The Zodadozi 15: two 12AX7 stages with drive and a voicing shelf between them,
// the treble-middle-bass stack, a level control and a push-pull pair of EL84 in
// cathode bias (pentode or triode mode, with presence). Called once per 4x
// sub-sample; when the circuit rate is twice the 4x rate it wraps its own core
// step in the half-band 2x filter.
class HD15Circuit
{
public:
    // Knob positions 0..10 (with any "both amps" offsets already added).
    struct Controls
    {
        double drive = 3.0;
        double bass = 5.0;
        double mid = 6.0;
        double treble = 6.0;
        double presence = 5.0;
        double level = 7.5;
        bool triode = false;
    };

    // Component values of the two preamp valves and the power amp.
    static tube::StageSpec stage1Spec();
    static tube::StageSpec stage2Spec();
    static tube::PowerAmpSpec powerSpec();

    // Sets the rates for the host rate, prepares the valves, tone stack and power
    // amp, clears the half-band rings and snaps drive and level to their targets.
    void prepare (double hostRate);

    // Maps the knobs onto targets, voicing, tone stack and power amp.
    void setControls (const Controls& c);

    // One 4x sub-sample in (volts at the first grid), one out.
    double process (double x);

    // Returns every signal state to its quiescent value (coefficients and tables stay).
    void resetState();

    double stageRate = 0.0;
    int32_t factor = 1;
    tube::TriodeStage stage1;
    tube::TriodeStage stage2;
    tube::TMBStack tone;
    FirstOrderShelf voicing;
    tube::PowerAmp power;
    tube::HalfBand2x halfBand;
    double driveTarget = 0.0;
    double levelTarget = 0.0;
    double drive = 0.0;
    double level = 0.0;

private:
    double coreStep (double u);
};

} // namespace kelm::reference
