#include "tube/TriodeStage.h"

#include "tube/Koren.h"
#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace kelm::tube
{

namespace
{
// Resistance of the grid-to-cathode path above its knee, besides the source (ohm).
constexpr double kGridDiodeOhms = 1500.0;

// The plate-current tables start at -12 V with 128 entries per volt.
constexpr double kTableLow = 12.0;
constexpr double kTablePerVolt = 128.0;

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
    spc = s;
    fs = sampleRate;
    dt = 1.0 / fs;

    const double rTotal = spc.rPlate + spc.rCathode;
    iq = bisectCurrent (spc.bPlus / rTotal, [&] (double i) {
        return koren12AX7 (-spc.rCathode * i, spc.bPlus - i * rTotal);
    });
    vk0 = spc.rCathode * iq;
    vp0 = spc.bPlus - iq * spc.rPlate;

    isBypassed = spc.cCathode > 0.0;
    ipOfVgk.values.clear();
    iOfVg.values.clear();
    if (isBypassed)
    {
        ipOfVgk.first = -12.0;
        ipOfVgk.last = 4.0;
        ipOfVgk.perVolt = 128.0;
        ipOfVgk.values.resize (2049);
        const double hi = (spc.bPlus - vk0) / spc.rPlate;
        for (int i = 0; i <= 2048; ++i)
        {
            const double vgk = -12.0 + i / 128.0;
            ipOfVgk.values[(size_t) i] = bisectCurrent (hi, [&] (double c) {
                return koren12AX7 (vgk, spc.bPlus - c * spc.rPlate - vk0);
            });
        }
    }
    else
    {
        iOfVg.first = -12.0;
        iOfVg.last = 20.0;
        iOfVg.perVolt = 128.0;
        iOfVg.values.resize (4097);
        const double hi = spc.bPlus / rTotal;
        for (int i = 0; i <= 4096; ++i)
        {
            const double vg = -12.0 + i / 128.0;
            iOfVg.values[(size_t) i] = bisectCurrent (hi, [&] (double c) {
                return koren12AX7 (vg - c * spc.rCathode, spc.bPlus - c * rTotal);
            });
        }
    }

    const double gain = isBypassed ? 0.0016 * spc.rPlate
                                 : 0.0016 * spc.rPlate / (1.0 + 0.0016 * spc.rCathode);
    const double cIn = (1.0 + 0.62 * gain) * 1.7e-12 + 1.6e-12;
    const double fc = 1.0 / (2.0 * kPi * std::max (spc.rSource, 1.0) * cIn);
    millerK = 1.0 - std::exp (-2.0 * kPi * std::min (fc, 0.45 * fs) / fs);

    updateConstants();
    reset();
}

void TriodeStage::updateConstants()
{
    couplingK = dt / (spc.cCoupling * spc.rGrid);
    gridG = 1.0 / (spc.rSource + kGridDiodeOhms);
    cathodeK = spc.cCathode > 0.0 ? dt / spc.cCathode : 0.0;
    invRk = 1.0 / spc.rCathode;
    cathodeKeep = 1.0 - cathodeK * invRk;
    gridD = 1.0 + couplingK;
    invGridD = 1.0 / gridD;
    couplingStep = dt / spc.cCoupling;
    gridKeep = 1.0 - millerK;
    millerD = millerK / gridD;
    diodeC = gridG * ((1.0 - millerK) * spc.rSource - millerK * couplingStep / gridD);
    diodeC25 = 2.5 * diodeC;
    diodeC04 = 0.4 * diodeC;
    diodeC1 = 1.0 - diodeC;
    diodeKneeR = 0.8 - diodeC04;
    gridKeep128 = gridKeep * kTablePerVolt;
    inputToIndex = millerK * invGridD * kTablePerVolt;
    inputGainToIndex = spc.inputGain * inputToIndex;
}

void TriodeStage::setInputGain (double g)
{
    spc.inputGain = g;
    inputGainToIndex = spc.inputGain * inputToIndex;
}

void TriodeStage::setCathodeCapacitor (double c)
{
    if (! isBypassed)
        return;
    spc.cCathode = c;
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
    const double xs = x * spc.inputGain;
    const double f = (xs - vCoupling) - gridD * (vk - 0.3);

    // Grid current flows at the valve's grid, behind the source resistance and the Miller
    // capacitance, so it is decided there and not ahead of the low-pass (else a fast, large
    // swing charges the coupling capacitor until the filtered grid never rises above cutoff
    // again). The current law is the stage's static one: Ig = gridG phi(s), with the grid at
    // s - rSource Ig (grid-to-cathode voltage + 0.3 V). Coupling capacitor and low-pass are
    // solved together (backward Euler; gPrev is the last grid-to-cathode voltage + 0.3 V,
    // l the voltage behind the capacitor against the cathode + 0.3 V):
    //   (1 + couplingK) l + couplingStep Ig = f                            coupling capacitor
    //   s - rSource Ig = (1 - millerK) gPrev + millerK (l - rSource Ig)    grid
    // which leaves s - diodeC phi(s) = r, in closed form on each piece of phi. Without grid
    // current (r <= 0) the capacitor only leaks, and its step does not involve the cathode.
    const double r = gridKeep * (vGrid - vk + 0.3) + millerD * f;
    const double cathode = isBypassed ? vk : 0.0;
    double ig = 0.0;
    double u; // index into the plate-current table
    if (r > 0.0)
    {
        const double s = r < diodeKneeR ? 2.0 * r / (1.0 + std::sqrt (1.0 - diodeC25 * r))
                                        : (r - diodeC04) / diodeC1;
        ig = gridG * (s < 0.8 ? s * s / 1.6 : s - 0.4);
        const double l = (f - couplingStep * ig) / gridD;
        vCoupling = xs - (vk - 0.3) - l;
        vGrid += millerK * ((xs - vCoupling - spc.rSource * ig) - vGrid);
        u = (vGrid - cathode + kTableLow) * kTablePerVolt;
    }
    else
    {
        // The grid side of the capacitor is (xs - vCoupling) / (1 + couplingK); the index is
        // written as input x times one factor plus what the state gives, less the cathode, so
        // that the input and the cathode each reach the table in two operations.
        const double rest = gridKeep128 * vGrid - vCoupling * inputToIndex + kTableLow * kTablePerVolt;
        u = (x * inputGainToIndex + rest) - cathode * kTablePerVolt;
        const double a = (xs - vCoupling) * invGridD;
        vCoupling = xs - a;
        vGrid = gridKeep * vGrid + millerK * a;
    }

    double ip;
    if (isBypassed)
    {
        ip = ipOfVgk.at (u);
        // The cathode's own decay is taken apart from the currents, so that the new current
        // reaches the cathode voltage in two operations.
        vk = vk * cathodeKeep + cathodeK * (ig + ip);
    }
    else
    {
        ip = iOfVg.at (u);
        vk = ip * spc.rCathode;
    }

    const double y = std::min (spc.bPlus * supply - vp0, (iq - std::max (ip, 0.0)) * spc.rPlate);

    // NaN, infinity or an absurd voltage in the state would block the stage for good (or for
    // minutes): start again from the quiescent point. No real signal comes near 1e9 V.
    if (! (std::abs (vCoupling + vk + vGrid) < 1.0e9))
        reset();
    return y;
}

} // namespace kelm::tube
