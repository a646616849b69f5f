// Test-only reference: the straightforward implementation of the valve models, the two amp
// circuits and the engine as they were before the speed work, kept unchanged so that the
// optimised engine can be compared with it. Everything else comes from the live engine.

#include "ReferenceTriodeStage.h"

#include "ReferenceKoren.h"

#include <algorithm>
#include <cmath>

namespace kelm::reference::tube
{

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Resistance of the grid-to-cathode path above its knee, besides the source (ohm).
constexpr double kGridDiodeOhms = 1500.0;

// 64 halvings of [0, hi] for the current I where I equals the valve current valve(I);
// a midpoint above the valve current becomes the upper bound.
template <typename Valve>
double bisectCurrent (double hi, Valve&& valve)
{
    double lo = 0.0;
    for (int n = 0; n < 64; ++n)
    {
        const double mid = 0.5 * (lo + hi);
        if (mid > valve (mid))
            hi = mid;
        else
            lo = mid;
    }
    return 0.5 * (lo + hi);
}
} // namespace

void TriodeStage::prepare (const StageSpec& s, double sampleRate)
{
    spec = s;
    fs = sampleRate;
    dt = 1.0 / fs;

    const double rTotal = spec.rPlate + spec.rCathode;
    iq = bisectCurrent (spec.bPlus / rTotal, [&] (double i) {
        return koren12AX7 (-spec.rCathode * i, spec.bPlus - i * rTotal);
    });
    vk0 = spec.rCathode * iq;
    vp0 = spec.bPlus - iq * spec.rPlate;

    bypassed = spec.cCathode > 0.0;
    ipOfVgk.values.clear();
    iOfVg.values.clear();
    if (bypassed)
    {
        ipOfVgk.first = -12.0;
        ipOfVgk.last = 4.0;
        ipOfVgk.perVolt = 128.0;
        ipOfVgk.values.resize (2049);
        const double hi = (spec.bPlus - vk0) / spec.rPlate;
        for (int i = 0; i <= 2048; ++i)
        {
            const double vgk = -12.0 + i / 128.0;
            ipOfVgk.values[(size_t) i] = bisectCurrent (hi, [&] (double c) {
                return koren12AX7 (vgk, spec.bPlus - c * spec.rPlate - vk0);
            });
        }
    }
    else
    {
        iOfVg.first = -12.0;
        iOfVg.last = 20.0;
        iOfVg.perVolt = 128.0;
        iOfVg.values.resize (4097);
        const double hi = spec.bPlus / rTotal;
        for (int i = 0; i <= 4096; ++i)
        {
            const double vg = -12.0 + i / 128.0;
            iOfVg.values[(size_t) i] = bisectCurrent (hi, [&] (double c) {
                return koren12AX7 (vg - c * spec.rCathode, spec.bPlus - c * rTotal);
            });
        }
    }

    const double gain = bypassed ? 0.0016 * spec.rPlate
                                 : 0.0016 * spec.rPlate / (1.0 + 0.0016 * spec.rCathode);
    const double cIn = (1.0 + 0.62 * gain) * 1.7e-12 + 1.6e-12;
    const double fc = 1.0 / (2.0 * kPi * std::max (spec.rSource, 1.0) * cIn);
    millerK = 1.0 - std::exp (-2.0 * kPi * std::min (fc, 0.45 * fs) / fs);

    updateConstants();
    reset();
}

void TriodeStage::updateConstants()
{
    couplingK = dt / (spec.cCoupling * spec.rGrid);
    gridG = 1.0 / (spec.rSource + kGridDiodeOhms);
    cathodeK = spec.cCathode > 0.0 ? dt / spec.cCathode : 0.0;
    invRk = 1.0 / spec.rCathode;
    gridD = 1.0 + couplingK;
    couplingStep = dt / spec.cCoupling;
    gridKeep = 1.0 - millerK;
    millerD = millerK / gridD;
    diodeC = gridG * ((1.0 - millerK) * spec.rSource - millerK * couplingStep / gridD);
    diodeC25 = 2.5 * diodeC;
    diodeC04 = 0.4 * diodeC;
    diodeC1 = 1.0 - diodeC;
    diodeKneeR = 0.8 - diodeC04;
}

void TriodeStage::setCathodeCapacitor (double c)
{
    spec.cCathode = c;
    updateConstants();
}

void TriodeStage::reset()
{
    vCoupling = 0.0;
    vk = vk0;
    vGrid = 0.0;
}

double TriodeStage::process (double x, double supply)
{
    const double xs = x * spec.inputGain;
    const double e = xs - vk + 0.3;
    const double f = (e - vCoupling) - couplingK * (vk - 0.3);

    // Grid current flows at the valve's grid, behind the source resistance and the Miller
    // capacitance, so it is decided there and not ahead of the low-pass (else a fast, large
    // swing charges the coupling capacitor until the filtered grid never rises above cutoff
    // again). The current law is the stage's static one: Ig = gridG phi(s), with the grid at
    // s - rSource Ig (grid-to-cathode voltage + 0.3 V). Coupling capacitor and low-pass are
    // solved together (backward Euler; gPrev is the last grid-to-cathode voltage + 0.3 V):
    //   (1 + couplingK) l + couplingStep Ig = f                            coupling capacitor
    //   s - rSource Ig = (1 - millerK) gPrev + millerK (l - rSource Ig)    grid
    // which leaves s - diodeC phi(s) = r, in closed form on each piece of phi. Without grid
    // current (r <= 0) this is the plain capacitor step followed by the Miller low-pass.
    const double r = gridKeep * (vGrid - vk + 0.3) + millerD * f;
    double ig = 0.0;
    double l = f / gridD;
    if (r > 0.0)
    {
        const double s = r < diodeKneeR ? 2.0 * r / (1.0 + std::sqrt (1.0 - diodeC25 * r))
                                        : (r - diodeC04) / diodeC1;
        ig = gridG * (s < 0.8 ? s * s / 1.6 : s - 0.4);
        l = (f - couplingStep * ig) / gridD;
    }
    vCoupling = e - l;

    vGrid += millerK * ((xs - vCoupling - spec.rSource * ig) - vGrid);

    double ip;
    if (bypassed)
    {
        ip = ipOfVgk.at ((vGrid - vk + 12.0) * 128.0);
        vk += cathodeK * (ig + ip - vk * invRk);
    }
    else
    {
        ip = iOfVg.at ((vGrid + 12.0) * 128.0);
        vk = ip * spec.rCathode;
    }

    const double y = std::min (spec.bPlus * supply - vp0, (iq - std::max (ip, 0.0)) * spec.rPlate);

    // NaN, infinity or an absurd voltage in the state would block the stage for good (or for
    // minutes): start again from the quiescent point. No real signal comes near 1e9 V.
    if (! (std::abs (vCoupling + vk + vGrid) < 1.0e9))
        reset();
    return y;
}

} // namespace kelm::reference::tube
