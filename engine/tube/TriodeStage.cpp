#include "tube/TriodeStage.h"

#include "tube/Koren.h"

#include <algorithm>
#include <cmath>

namespace kelm::tube
{

namespace
{
constexpr double kPi = 3.14159265358979323846;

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

double CurrentTable::at (double u) const
{
    const double* t = values.data();
    const int n = static_cast<int> (values.size());
    if (! (u > 0.0)) // also a NaN index: no integer conversion
        return t[0] + (t[1] - t[0]) * u;
    const double lastIndex = n - 1;
    if (u >= lastIndex)
        return t[n - 1] + (t[n - 1] - t[n - 2]) * (u - lastIndex);
    const int i = static_cast<int> (u);
    const double frac = u - i;
    return t[i] + (t[i + 1] - t[i]) * frac;
}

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
    gridG = 1.0 / (spec.rSource + 1500.0);
    gridK = gridG * dt / spec.cCoupling;
    cathodeK = spec.cCathode > 0.0 ? dt / spec.cCathode : 0.0;
    invRk = 1.0 / spec.rCathode;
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

    // Backward-Euler step of the coupling capacitor with grid leak and grid current:
    // (1 + couplingK) l + gridK phi(l) = f, l = grid-to-cathode voltage + 0.3 V.
    const double d = 1.0 + couplingK;
    double l;
    if (f <= 0.0)
        l = f / d;
    else
    {
        l = (std::sqrt (d * d + 2.5 * gridK * f) - d) / (1.25 * gridK);
        if (l >= 0.8)
            l = (f + 0.4 * gridK) / (gridK + d);
    }
    const double phi = l <= 0.0 ? 0.0 : (l < 0.8 ? l * l / 1.6 : l - 0.4);
    const double ig = phi * gridG;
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

} // namespace kelm::tube
