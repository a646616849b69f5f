#pragma once

#include <cstdint>

#include "FirstOrderShelf.h"
#include "tube/HalfBand2x.h"
#include "tube/PowerAmp.h"
#include "tube/ToneStack.h"
#include "tube/TriodeStage.h"

namespace kelm
{

class MT15Circuit;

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

    // Sets the rates for a host rate without preparing the models, so that controls applied
    // before the first preparation already work with the right rate.
    void setHostRate (double hostRate);

    // Sets the rates, prepares the valves, tone stack and power amp, clears the half-band rings
    // and the voicing memory and snaps drive and level to their targets.
    void prepare (double hostRate);

    // Maps the knobs onto targets, voicing, tone stack and power amp.
    void setControls (const Controls& c);

    // One 4x sub-sample in (volts at the first grid), one out.
    double process (double x);

    // Returns every signal state to its quiescent value (coefficients and tables stay).
    void reset();

    // 2 when the circuit runs at twice the 4x rate, else 1; the circuit rate.
    int32_t factor() const { return twoTimes; }
    double stageRate() const { return rate; }
    // The smoothed drive and its target (pot positions 0..1).
    double drive() const { return driveNow; }
    double driveTarget() const { return driveGoal; }
    double levelTarget() const { return levelGoal; }
    const tube::PowerAmp& powerAmp() const { return power; }

private:
    friend struct CircuitTestAccess;
    friend void processAmpPair (HD15Circuit&, MT15Circuit&, double, double, double&, double&);

    // The core step at the circuit rate in three parts (first valve, voicing to tone stack,
    // power amp), so that both amps can run their parts alternately.
    double front (double u);
    double middle (double v);
    double back (double p) { return power.process (p); }
    double coreStep (double u) { return back (middle (front (u))); }
    // Restarts from the quiescent point when the chain overflowed (absurdly large input).
    double guardOutput (double y);

    double rate = 0.0;
    int32_t twoTimes = 1;
    tube::TriodeStage stage1;
    tube::TriodeStage stage2;
    tube::TMBStack tone;
    FirstOrderShelf voicing;
    tube::PowerAmp power;
    tube::HalfBand2x halfBand;
    double driveGoal = 0.0;
    double levelGoal = 0.0;
    double driveNow = 0.0;
    double levelNow = 0.0;
};

} // namespace kelm
