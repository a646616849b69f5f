/*
 * Implements the HD15 amp circuit: component values for two preamp triodes and an EL84 power amp,
 * rate setup, control mapping and the per-sample chain. `process` replaces a non-finite input with
 * 0 and runs the core step at the circuit rate through `halfBand`. The core step goes first valve,
 * then drive, voicing shelf, second valve, tone stack and level, then the power amp. Both preamp
 * valves draw their supply from `power.preampSupply()`, so the power stage's supply is fed back
 * into the preamp. `setHostRate` (or `prepare`) must run before `setControls`, since the voicing
 * shelf is designed at `rate`.
 */
#include "HD15Circuit.h"

#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace kelm
{

namespace
{
constexpr double kVoicingHz = 1800.0;
// One-pole step per core step: about 2500 core steps to cover 63% of a jump.
constexpr double kGlide = 0.0004;            // drive and level smoothing per core step
// Shelf gain at half the rate is 10^(7·(1 − drive/10)/20): 2.24 at drive 0, about 1.50 at drive 5,
// 1 (flat) at drive 10.
constexpr double kVoicingCutDb = 7.0;        // voicing shelf cut at drive 0
} // namespace

tube::StageSpec HD15Circuit::stage1Spec()
{
    tube::StageSpec s;
    s.bPlus = 280.0;
    s.rPlate = 100e3;
    s.rCathode = 1.5e3;
    s.cCathode = 4.7e-6;
    s.cCoupling = 1e-6;
    s.rGrid = 1e6;
    s.rSource = 68e3;
    s.inputGain = 1.0;
    return s;
}

tube::StageSpec HD15Circuit::stage2Spec()
{
    tube::StageSpec s;
    s.bPlus = 275.0;
    s.rPlate = 100e3;
    s.rCathode = 1.5e3;
    s.cCathode = 0.68e-6;
    s.cCoupling = 22e-9;
    s.rGrid = 1e6;
    s.rSource = 470e3;
    s.inputGain = 1.0;
    return s;
}

tube::PowerAmpSpec HD15Circuit::powerSpec()
{
    tube::PowerAmpSpec p;
    // Assigning through a base reference copies only the pentode part of `kEL84`; every remaining
    // field is set below.
    static_cast<tube::PentodeModel&> (p) = tube::kEL84;
    p.cathodeBias = true;
    p.bPlus = 330.0;
    p.zPrimary = 8000.0;
    p.zLoad = 8.0;
    p.idleCurrent = 0.03;
    p.rCathode = 130.0;
    p.cCathode = 220e-6;
    p.rSupply = 150.0;
    p.cFilter = 32e-6;
    p.bPlusReduced = 290.0;
    p.rSupplyReduced = 220.0;
    p.piTailCurrent = 0.002;
    p.piInputScale = 2.6;
    p.piPlateA = 82000.0;
    p.piPlateB = 100000.0;
    p.inputHighPassHz = 7.2;
    p.cCoupling = 22e-9;
    p.rGrid = 470000.0;
    p.rStopper = 1500.0;
    p.feedback = 0.06;
    p.feedbackLowPassHz = 2600.0;
    p.presenceMax = 0.9;
    p.lowCornerHz = 48.0;
    p.coreSaturation = 0.055;
    p.coreHysteresis = 0.006;
    p.lowPassHz1 = 13500.0;
    p.lowPassHz2 = 19000.0;
    p.outputScale = 1.0 / 28.0;
    return p;
}

void HD15Circuit::setHostRate (double hostRate)
{
    twoTimes = tube::circuitFactor (hostRate);
    // For example, a host at 48 kHz with factor 2 gives a circuit rate of 384 kHz, and 192 kHz
    // with factor 1.
    rate = 4.0 * hostRate * twoTimes;
}

void HD15Circuit::prepare (double hostRate)
{
    setHostRate (hostRate);
    stage1.prepare (stage1Spec(), rate);
    stage2.prepare (stage2Spec(), rate);
    tone.prepare (220e3, 1e6, 22e3, 33e3, 470e-12, 22e-9, 22e-9, rate);
    voicing.setPassThrough (kVoicingHz, rate);
    voicing.reset();
    power.prepare (powerSpec(), rate);
    halfBand.reset();

    // Snapping the smoothed values avoids a glide up from 0 after preparation.
    driveNow = driveGoal;
    levelNow = levelGoal;
}

void HD15Circuit::setControls (const Controls& c)
{
    // Example: drive 5 gives (10^1 − 1)/99 ≈ 0.091, and drive 3 gives about 0.030.
    driveGoal = potLaw (c.drive / 10.0);
    levelGoal = potLaw (c.level / 10.0);
    voicing.setHighShelf (kVoicingHz, std::pow (10.0, kVoicingCutDb * (1.0 - c.drive / 10.0) / 20.0), rate);
    tone.set (c.treble / 10.0, c.mid / 10.0, c.bass / 10.0);
    // Presence is capped at 1 before scaling, so knob 10 and above reaches `presenceMax` (0.9
    // here).
    power.setPresence (power.spec().presenceMax * std::min (c.presence / 10.0, 1.0));
    power.setTriodeMode (c.triode);
}

void HD15Circuit::reset()
{
    stage1.reset();
    stage2.reset();
    tone.reset();
    voicing.reset();
    power.reset();
    halfBand.reset();
}

double HD15Circuit::front (double u)
{
    glide (driveNow, driveGoal, kGlide);
    glide (levelNow, levelGoal, kGlide);
    // Glides advance once per core step, before the valve runs.
    return stage1.process (u, power.preampSupply());
}

double HD15Circuit::middle (double v)
{
    v = voicing.process (v * driveNow);
    v = stage2.process (v, power.preampSupply());
    v = tone.process (0.5 * v);
    // Level 7.5 maps to about 0.309, which with the 0.5 factor gives about 0.155.
    return v * levelNow * 0.5;
}

double HD15Circuit::guardOutput (double y)
{
    // Overflow inside the chain (absurdly large input) leaves states at inf or NaN;
    // start again from the quiescent point rather than stay silent for good.
    if (std::isfinite (y))
        return y;
    // Only signal states are cleared; the output for this sample is 0.
    reset();
    return 0.0;
}

double HD15Circuit::process (double x)
{
    // A non-finite sample would poison every state of the chain: treat it as silence.
    x = finiteOrZero (x);
    // `coreStep` runs at the circuit rate, wrapped in the half-band filter when `twoTimes` is 2.
    return guardOutput (halfBand.processAt (twoTimes, x, [this] (double v) { return coreStep (v); }));
}

} // namespace kelm
