// Test-only reference: the straightforward implementation of the valve models, the two amp
// circuits and the engine as they were before the speed work, kept unchanged so that the
// optimised engine can be compared with it. Everything else comes from the live engine.

#include "ReferenceHD15Circuit.h"

#include <algorithm>
#include <cmath>

namespace kelm::reference
{

namespace
{
// Audio-taper pot: knob fraction to wiper position, 0 below 0, 1 at and above 1.
double potLaw (double x)
{
    if (x < 0.0)
        return 0.0;
    return (std::pow (10.0, 2.0 * std::min (x, 1.0)) - 1.0) / 99.0;
}

constexpr double kVoicingHz = 1800.0;
constexpr double kGlide = 0.0004;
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

void HD15Circuit::prepare (double hostRate)
{
    const double rate4x = 4.0 * hostRate;
    factor = rate4x < 300000.0 ? 2 : 1;
    stageRate = rate4x * factor;

    stage1.prepare (stage1Spec(), stageRate);
    stage2.prepare (stage2Spec(), stageRate);
    tone.prepare (220e3, 1e6, 22e3, 33e3, 470e-12, 22e-9, 22e-9, stageRate);
    voicing.setPassThrough (kVoicingHz, stageRate);
    power.prepare (powerSpec(), stageRate);
    halfBand.clear();

    drive = driveTarget;
    level = levelTarget;
}

void HD15Circuit::setControls (const Controls& c)
{
    driveTarget = potLaw (c.drive / 10.0);
    levelTarget = potLaw (c.level / 10.0);
    voicing.setHighShelf (kVoicingHz, std::pow (10.0, 7.0 * (1.0 - c.drive / 10.0) / 20.0), stageRate);
    tone.set (c.treble / 10.0, c.mid / 10.0, c.bass / 10.0);
    power.presence = power.spec.presenceMax * std::min (c.presence / 10.0, 1.0);
    power.triodeMode = c.triode;
}

void HD15Circuit::resetState()
{
    stage1.reset();
    stage2.reset();
    tone.reset();
    voicing.z1 = 0.0;
    power.reset();
    halfBand.clear();
}

double HD15Circuit::coreStep (double u)
{
    drive += kGlide * (driveTarget - drive);
    level += kGlide * (levelTarget - level);
    const double sup = power.preampSupply;
    double v = stage1.process (u, sup);
    v = voicing.process (v * drive);
    v = stage2.process (v, sup);
    v = tone.process (0.5 * v);
    return power.process (v * level * 0.5);
}

double HD15Circuit::process (double x)
{
    // A non-finite sample would poison every state of the chain: treat it as silence.
    if (! std::isfinite (x))
        x = 0.0;

    double y;
    if (factor == 2)
    {
        double a, b;
        halfBand.up (x, a, b);
        const double ya = coreStep (a);
        const double yb = coreStep (b);
        y = halfBand.down (ya, yb);
    }
    else
    {
        y = coreStep (x);
    }

    // Overflow inside the chain (absurdly large input) leaves states at inf or NaN;
    // start again from the quiescent point rather than stay silent for good.
    if (! std::isfinite (y))
    {
        resetState();
        y = 0.0;
    }
    return y;
}

} // namespace kelm::reference
