// Test-only reference: the straightforward implementation of the valve models, the two amp
// circuits and the engine as they were before the speed work, kept unchanged so that the
// optimised engine can be compared with it. Everything else comes from the live engine.

#include "ReferenceMT15Circuit.h"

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

constexpr double kLeadShelfHz = 1200.0;
constexpr double kCleanShelfHz = 1500.0;
constexpr double kBoostShelfGain = 1.7782794100389228; // +5 dB
constexpr double kGlide = 0.0004;
constexpr double kChannelGlide = 0.0006;

struct StageRow
{
    double bPlus, rPlate, rCathode, cCathode, cCoupling, rGrid, rSource, inputGain;
};

// 0 input, 1-2 Clean, 3-6 Lead, 7 output.
constexpr StageRow kStages[MT15Circuit::kNumStages] = {
    { 300.0, 100e3, 1.5e3, 22e-6, 1e-6, 1e6, 68e3, 1.0 },
    { 300.0, 100e3, 1.5e3, 22e-6, 22e-9, 1e6, 100e3, 1.0 },
    { 300.0, 100e3, 1.5e3, 0.0, 22e-9, 1e6, 68e3, 0.12 },
    { 290.0, 100e3, 2.7e3, 0.68e-6, 4.7e-9, 1e6, 100e3, 1.0 },
    { 290.0, 100e3, 10e3, 0.0, 22e-9, 470e3, 470e3, 0.5 },
    { 280.0, 100e3, 1.5e3, 1e-6, 22e-9, 1e6, 220e3, 0.5 },
    { 280.0, 100e3, 1.5e3, 22e-6, 22e-9, 1e6, 68e3, 0.35 },
    { 300.0, 100e3, 1.5e3, 22e-6, 22e-9, 1e6, 68e3, 0.05 },
};
} // namespace

tube::StageSpec MT15Circuit::stageSpec (int i)
{
    const StageRow& r = kStages[i];
    tube::StageSpec s;
    s.bPlus = r.bPlus;
    s.rPlate = r.rPlate;
    s.rCathode = r.rCathode;
    s.cCathode = r.cCathode;
    s.cCoupling = r.cCoupling;
    s.rGrid = r.rGrid;
    s.rSource = r.rSource;
    s.inputGain = r.inputGain;
    return s;
}

tube::PowerAmpSpec MT15Circuit::powerSpec()
{
    tube::PowerAmpSpec p;
    static_cast<tube::PentodeModel&> (p) = tube::k6L6;
    p.cathodeBias = false;
    p.bPlus = 400.0;
    p.zPrimary = 6600.0;
    p.zLoad = 8.0;
    p.idleCurrent = 0.03;
    p.rCathode = 130.0;
    p.cCathode = 220e-6;
    p.rSupply = 110.0;
    p.cFilter = 47e-6;
    p.bPlusReduced = 290.0;
    p.rSupplyReduced = 220.0;
    p.piTailCurrent = 0.0024;
    p.piInputScale = 3.0;
    p.piPlateA = 82000.0;
    p.piPlateB = 100000.0;
    p.inputHighPassHz = 7.2;
    p.cCoupling = 22e-9;
    p.rGrid = 220000.0;
    p.rStopper = 1500.0;
    p.feedback = 0.08;
    p.feedbackLowPassHz = 2200.0;
    p.presenceMax = 0.92;
    p.lowCornerHz = 32.0;
    p.coreSaturation = 0.09;
    p.coreHysteresis = 0.004;
    p.lowPassHz1 = 15500.0;
    p.lowPassHz2 = 21000.0;
    p.outputScale = 1.0 / 41.0;
    return p;
}

void MT15Circuit::prepare (double hostRate)
{
    rate4x = 4.0 * hostRate;
    factor = rate4x < 300000.0 ? 2 : 1;
    stageRate = rate4x * factor;
    stageDt = 1.0 / stageRate;

    for (int i = 0; i < kNumStages; ++i)
        stages[i].prepare (stageSpec (i), stageRate);
    cleanTone.prepare (250e3, 1e6, 25e3, 56e3, 250e-12, 20e-9, 20e-9, stageRate);
    leadTone.prepare (250e3, 1e6, 25e3, 33e3, 470e-12, 22e-9, 22e-9, stageRate);
    leadShelf.setPassThrough (kLeadShelfHz, stageRate);
    cleanShelf.setPassThrough (kCleanShelfHz, stageRate);
    mappedGain = -1.0;
    mappedBoost = -1;
    power.prepare (powerSpec(), stageRate);
    halfBand.clear();

    channelMix = channel == 1 ? 1.0 : 0.0;
}

void MT15Circuit::setControls (const Controls& c)
{
    channel = c.channel;
    cleanVolTarget = potLaw (c.cleanVol / 10.0);
    leadGainTarget = potLaw (c.gain / 10.0);
    masterTarget = potLaw (c.master / 10.0);
    cleanTone.set (c.cleanTreble / 10.0, c.cleanMid / 10.0, c.cleanBass / 10.0);
    leadTone.set (c.leadTreble / 10.0, c.leadMid / 10.0, c.leadBass / 10.0);

    if (c.gain != mappedGain)
    {
        mappedGain = c.gain;
        leadShelf.setHighShelf (kLeadShelfHz, std::pow (10.0, 8.0 * (1.0 - c.gain / 10.0) / 20.0), stageRate);
    }
    const int32_t boost = c.boost ? 1 : 0;
    if (boost != mappedBoost)
    {
        mappedBoost = boost;
        cleanShelf.setHighShelf (kCleanShelfHz, c.boost ? kBoostShelfGain : 1.0, stageRate);
    }
    stages[2].spec.inputGain = c.boost ? 0.2 : 0.045;

    // Compared with the stage's own capacitor, not with the last switch position:
    // a preparation puts the stage back to its table value, and the switch must
    // still take effect when the mapping runs again afterwards.
    const double cK = c.overdrive ? 4.7e-6 : 6.8e-7;
    if (stages[3].bypassed && stages[3].spec.cCathode != cK)
        stages[3].setCathodeCapacitor (cK);
    stages[5].spec.inputGain = c.overdrive ? 0.9 : 0.5;

    power.presence = power.spec.presenceMax * std::min (c.presence / 10.0, 1.0);
    power.setReducedPower (c.half);
}

void MT15Circuit::resetState()
{
    for (auto& s : stages)
        s.reset();
    cleanTone.reset();
    leadTone.reset();
    leadShelf.z1 = 0.0;
    cleanShelf.z1 = 0.0;
    power.reset();
    halfBand.clear();
}

double MT15Circuit::tick (double x)
{
    // A non-finite sample would poison every state of the chain: treat it as silence.
    if (! std::isfinite (x))
        x = 0.0;

    cleanVol += kGlide * (cleanVolTarget - cleanVol);
    leadGain += kGlide * (leadGainTarget - leadGain);
    master += kGlide * (masterTarget - master);
    channelMix += kChannelGlide * ((channel == 1 ? 1.0 : 0.0) - channelMix);

    const double sup = power.preampSupply;
    const double v = stages[0].process (x, sup);
    double out = 0.0;

    if (channelMix < 0.999)
    {
        double c = cleanTone.process (0.5 * v);
        c = cleanShelf.process (c * cleanVol);
        c = stages[2].process (stages[1].process (c, sup), sup);
        out = 0.35 * c * (1.0 - channelMix);
    }

    if (channelMix > 0.001)
    {
        double l = leadShelf.process (v * leadGain);
        l = stages[3].process (l, sup);
        l = stages[4].process (l, sup);
        l = stages[5].process (l, sup);
        l = stages[6].process (l, sup);
        l = leadTone.process (0.5 * l);
        out += l * master * channelMix;
    }

    double y = power.process (0.11 * stages[7].process (out, sup));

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
