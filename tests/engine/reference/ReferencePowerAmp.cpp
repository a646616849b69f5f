// Test-only reference: the straightforward implementation of the valve models, the two amp
// circuits and the engine as they were before the speed work, kept unchanged so that the
// optimised engine can be compared with it. Everything else comes from the live engine.

#include "ReferencePowerAmp.h"

#include "ReferenceKoren.h"

#include <algorithm>
#include <cmath>

namespace kelm::reference::tube
{

namespace
{
constexpr double kPi = 3.14159265358979323846;

constexpr double kGridFirst = -250.0;
constexpr double kGridPerVolt = 4096.0 / 310.0;
constexpr double kPlateFirst = -50.0;
constexpr double kPlatePerVolt = 4096.0 / 1250.0;
constexpr double kCurveTop = PowerAmp::kCurveSize - 1.000001;
constexpr double kRowTop = PowerAmp::kTriodeRows - 1.000001;
constexpr double kColTop = PowerAmp::kTriodeCols - 1.000001;

// One safeguarded Newton step on the primary's half voltage h: narrows the bracket by the sign
// of the residual, then takes the Newton step when it stays inside, else bisects.
inline double primaryNewtonStep (double h, double res, double zq, double d1, double d2, double& lo, double& hi)
{
    if (res > 0.0)
        hi = h;
    else
        lo = h;
    const double next = h - res / (1.0 + zq * (d1 + d2));
    return (next > lo && next < hi) ? next : 0.5 * (lo + hi);
}

// Linear interpolation in a 4097-entry curve at voltage v (index clamped to the table).
inline double curveAt (const double* t, double v, double first, double perVolt)
{
    const double u = clampIndex ((v - first) * perVolt, kCurveTop);
    const int i = static_cast<int> (u);
    const double frac = u - i;
    return t[i] + (t[i + 1] - t[i]) * frac;
}

// Bilinear read of the triode-strapped table at plate voltage vp and grid voltage vg;
// slope receives the change per volt along the plate axis.
inline double triodeAt (const double* t, double vp, double vg, double& slope)
{
    const double r = clampIndex ((vp + 20.0) * 0.5, kRowTop);
    const double c = clampIndex ((vg + 120.0) * 2.0, kColTop);
    const int i = static_cast<int> (r);
    const int j = static_cast<int> (c);
    const double fr = r - i;
    const double fc = c - j;
    const double* row0 = t + i * PowerAmp::kTriodeCols + j;
    const double* row1 = row0 + PowerAmp::kTriodeCols;
    const double v0 = row0[0] + (row0[1] - row0[0]) * fc;
    const double v1 = row1[0] + (row1[1] - row1[0]) * fc;
    slope = (v1 - v0) * 0.5;
    return v0 + (v1 - v0) * fr;
}

} // namespace

double PowerAmp::pentodeCurrent (double vg1, double vg2, double vp) const
{
    const double e1 = vg2 / spec.kp * softplus (spec.kp * (1.0 / spec.mu + vg1 / vg2));
    if (e1 <= 0.0)
        return 0.0;
    return 2.0 * std::pow (e1, spec.ex) / spec.kg1 * std::atan (vp / spec.kvb);
}

// Grid of one output valve behind its coupling capacitor, with grid current above 0 V
// (knee 1.5 V). Returns the grid voltage; capState receives the new capacitor voltage.
inline double PowerAmp::gridVoltage (double drive, const Shared& sh, double cap, double& capState) const
{
    const double e = drive + sh.bias;
    const double bb = (e - cap) + sh.couplingBias;
    double a;
    if (bb <= 0.0)
        a = bb / gridD;
    else
    {
        a = (std::sqrt (gridDD + bb * gridK * 4.0 / 3.0) - gridD) / gridK23;
        if (a >= 1.5)
            a = (bb + gridK075) / gridDen;
    }
    capState = e - a;
    const double psi = a <= 0.0 ? 0.0 : (a < 1.5 ? a * a / 3.0 : a - 0.75);
    return a - gridG * psi * spec.rStopper;
}

void PowerAmp::prepare (const PowerAmpSpec& s, double sampleRate)
{
    spec = s;
    fs = sampleRate;
    dt = 1.0 / fs;
    turnsRatio = std::sqrt (spec.zPrimary / spec.zLoad);

    // Idle point.
    if (spec.cathodeBias)
    {
        double lo = 0.0, hi = 0.2;
        for (int n = 0; n < 64; ++n)
        {
            const double r = 0.5 * (lo + hi);
            const double vkIdle = 2.0 * spec.rCathode * 1.08 * r;
            const double vp = spec.bPlus - vkIdle;
            const double ip = vp <= 0.0 ? 0.0 : pentodeCurrent (-vkIdle, vp, vp);
            if (r > ip)
                hi = r;
            else
                lo = r;
        }
        const double r = 0.5 * (lo + hi);
        idleCurrentPerValve = r;
        idleCathodeVoltage = 2.0 * spec.rCathode * 1.08 * r;
        gridBias = 0.0;
    }
    else
    {
        double lo = 0.0, hi = 200.0;
        for (int n = 0; n < 64; ++n)
        {
            const double b = 0.5 * (lo + hi);
            if (pentodeCurrent (-b, spec.bPlus, spec.bPlus) < spec.idleCurrent)
                hi = b;
            else
                lo = b;
        }
        gridBias = -(0.5 * (lo + hi));
        idleCurrentPerValve = spec.idleCurrent;
        idleCathodeVoltage = 0.0;
    }

    // Grid curve: plate current at unlimited plate voltage, as a factor of the plate curve.
    gridCurve.assign (kCurveSize, 0.0);
    {
        const double vg2 = spec.bPlus - idleCathodeVoltage;
        const double plateLimit = std::atan (1.0e9 / spec.kvb) / (kPi / 2.0);
        for (int i = 0; i < kCurveSize; ++i)
        {
            const double vg1 = kGridFirst + i / kGridPerVolt;
            const double e1 = vg2 / spec.kp * softplus (spec.kp * (1.0 / spec.mu + vg1 / vg2));
            gridCurve[(size_t) i] = e1 <= 0.0 ? 0.0 : 2.0 * std::pow (e1, spec.ex) / spec.kg1 * plateLimit;
        }
    }

    plateCurve.assign (kCurveSize, 0.0);
    for (int i = 0; i < kCurveSize; ++i)
    {
        const double vp = kPlateFirst + i / kPlatePerVolt;
        plateCurve[(size_t) i] = vp <= 0.0 ? 0.0 : std::atan (vp / spec.kvb);
    }

    // Triode-strapped valve: screen tied to the plate, plate plus screen current.
    triodeTable.assign ((size_t) kTriodeRows * kTriodeCols, 0.0);
    for (int i = 0; i < kTriodeRows; ++i)
    {
        const double vp = -20.0 + 2.0 * i;
        if (vp <= 0.0)
            continue;
        for (int j = 0; j < kTriodeCols; ++j)
        {
            const double vg = -120.0 + 0.5 * j;
            const double plate = pentodeCurrent (vg, vp, vp);
            const double drive = vg + vp / spec.mu;
            const double screen = drive > 0.0 ? std::pow (drive, spec.ex) / spec.kg2 : 0.0;
            triodeTable[(size_t) i * kTriodeCols + (size_t) j] = plate + screen;
        }
    }

    inputHpK = 1.0 - std::exp (-2.0 * kPi * spec.inputHighPassHz / fs);
    feedbackLpK = 1.0 - std::exp (-2.0 * kPi * spec.feedbackLowPassHz / fs);
    lowCornerW = 2.0 * kPi * spec.lowCornerHz;
    couplingK = dt / (spec.cCoupling * spec.rGrid);
    gridG = 1.0 / (spec.rStopper + 1000.0);
    gridK = gridG * dt / spec.cCoupling;
    lp1K = 1.0 - std::exp (-2.0 * kPi * std::min (spec.lowPassHz1, 0.45 * fs) / fs);
    lp2K = 1.0 - std::exp (-2.0 * kPi * std::min (spec.lowPassHz2, 0.45 * fs) / fs);
    preampSupplyK = 1.0 - std::exp (-1.0 / (0.0025 * fs));

    // Constant parts of the per-step expressions, each computed exactly as the step would.
    zq = spec.zPrimary / 4.0;
    piHalfTail = spec.piTailCurrent * 0.5;
    gridD = 1.0 + couplingK;
    gridDD = gridD * gridD;
    gridK23 = gridK * 2.0 / 3.0;
    gridK075 = 0.75 * gridK;
    gridDen = gridK + 1.0 + couplingK;
    cathodeStep = dt / spec.cCathode;
    filterStep = dt / spec.cFilter;
    feedbackKeep = 1.0 - feedbackLpK;

    triodeMode = false;
    reducedActive = false;
    supplyNominal = spec.bPlus;
    supplyR = spec.rSupply;
    supplyOpen = supplyNominal + supplyR * (2.0 * 1.08 * idleCurrentPerValve + 0.004);

    reset();
}

void PowerAmp::reset()
{
    inputHpState = 0.0;
    capState1 = 0.0;
    capState2 = 0.0;
    vk = idleCathodeVoltage;
    halfPrimaryV = 0.0;
    flux = 0.0;
    lastOut = 0.0;
    feedbackLpState = 0.0;
    lp1State = 0.0;
    lp2State = 0.0;
    slope = 40.0;
    hysteresisTerm = 0.0;
    totalCurrent = 2.0 * 1.08 * idleCurrentPerValve;
    screenFactor = 1.0;
    supplyV = supplyNominal;
    preampSupply = 1.0;
}

void PowerAmp::setReducedPower (bool on)
{
    if (on == reducedActive)
        return;
    reducedActive = on;
    supplyNominal = on ? spec.bPlusReduced : spec.bPlus;
    supplyR = on ? spec.rSupplyReduced : spec.rSupply;
    supplyOpen = supplyNominal + supplyR * (2.0 * 1.08 * idleCurrentPerValve + 0.004);
}

PowerAmp::Shared PowerAmp::shared() const
{
    Shared sh;
    sh.bias = spec.cathodeBias ? -vk : gridBias;
    sh.couplingBias = couplingK * sh.bias;
    sh.p = supplyV - (spec.cathodeBias ? vk : 0.0);
    sh.lo = -1.5 * supplyV;
    sh.hi = 1.5 * supplyV;
    sh.h = std::min (std::max (halfPrimaryV, sh.lo), sh.hi);
    sh.v1 = sh.p - sh.h;
    sh.v2 = sh.p + sh.h;
    if (! triodeMode)
    {
        sh.plate1 = curveAt (plateCurve.data(), sh.v1, kPlateFirst, kPlatePerVolt);
        sh.plate2 = curveAt (plateCurve.data(), sh.v2, kPlateFirst, kPlatePerVolt);
        const double q1 = sh.v1 / spec.kvb;
        const double q2 = sh.v2 / spec.kvb;
        sh.den1 = 1.0 + q1 * q1;
        sh.den2 = 1.0 + q2 * q2;
    }
    const double k = flux / spec.coreSaturation;
    const double k2 = k * k;
    sh.corner = lowCornerW * (flux * (1.0 + k2 * k2) + hysteresisTerm);
    return sh;
}

double PowerAmp::forward (double u, Step& step) const
{
    return evaluate (std::tanh (u / spec.piInputScale), shared(), step);
}

double PowerAmp::evaluate (double inverter, const Shared& sh, Step& step) const
{
    // Long-tailed-pair phase inverter.
    const double i = piHalfTail * inverter;
    const double drive1 = -i * spec.piPlateA;
    const double drive2 = i * spec.piPlateB;

    const double g1 = gridVoltage (drive1, sh, capState1, step.capState1);
    const double g2 = gridVoltage (drive2, sh, capState2, step.capState2);

    // Primary: H = zPrimary / 4 (I1 - I2), plates at P - H and P + H; safeguarded Newton.
    // The first evaluation's plate terms depend on the state only and come with sh.
    const double p = sh.p;
    double lo = sh.lo;
    double hi = sh.hi;
    double h = sh.h;
    double v1 = sh.v1;
    double v2 = sh.v2;
    double i1 = 0.0, i2 = 0.0, m;
    int n = 0;
    double residual = 0.0;

    if (! triodeMode)
    {
        const double c1 = screenFactor * std::max (curveAt (gridCurve.data(), g1, kGridFirst, kGridPerVolt), 0.0);
        const double c2 = screenFactor * std::max (curveAt (gridCurve.data(), g2, kGridFirst, kGridPerVolt), 0.0);
        const double kvb = spec.kvb;
        const double* plate = plateCurve.data();
        double plate1 = sh.plate1;
        double plate2 = sh.plate2;
        double den1 = sh.den1;
        double den2 = sh.den2;
        double c1k = 0.0, c2k = 0.0;
        for (;;)
        {
            ++n;
            i1 = c1 * plate1;
            i2 = c2 * plate2;
            const double res = h - zq * (i1 - i2);
            residual = std::abs (res);
            if (residual < 1.0e-6)
                break;
            if (n == 1)
            {
                c1k = c1 / kvb;
                c2k = c2 / kvb;
            }
            else
            {
                const double q1 = v1 / kvb;
                const double q2 = v2 / kvb;
                den1 = 1.0 + q1 * q1;
                den2 = 1.0 + q2 * q2;
            }
            const double d1 = v1 > 0.0 ? c1k / den1 : 0.0;
            const double d2 = v2 > 0.0 ? c2k / den2 : 0.0;
            h = primaryNewtonStep (h, res, zq, d1, d2, lo, hi);
            if (n == 8)
                break;
            v1 = p - h;
            v2 = p + h;
            plate1 = curveAt (plate, v1, kPlateFirst, kPlatePerVolt);
            plate2 = curveAt (plate, v2, kPlateFirst, kPlatePerVolt);
        }
        m = 1.08;
    }
    else
    {
        const double* t = triodeTable.data();
        while (n < 8)
        {
            ++n;
            double s1, s2;
            i1 = std::max (triodeAt (t, p - h, g1, s1), 0.0);
            i2 = std::max (triodeAt (t, p + h, g2, s2), 0.0);
            const double res = h - zq * (i1 - i2);
            residual = std::abs (res);
            if (residual < 1.0e-6)
                break;
            h = primaryNewtonStep (h, res, zq, std::max (s1, 0.0), std::max (s2, 0.0), lo, hi);
        }
        m = 1.0;
    }

    step.totalCurrent = m * (i1 + i2);
    step.halfPrimaryV = h;
    step.iterations = n;
    step.residual = residual;

    // Output transformer: low corner whose loss grows with the fourth power of the flux ratio.
    const double v = -2.0 * h / turnsRatio - sh.corner;

    const double o1 = lp1State + lp1K * (v - lp1State);
    const double o2 = lp2State + lp2K * (o1 - lp2State);
    step.secondaryV = v;
    step.o1 = o1;
    step.o2 = o2;
    return o2;
}

double PowerAmp::process (double x)
{
    inputHpState += inputHpK * (x - inputHpState);
    const double xh = x - inputHpState;

    // Feedback with presence: the phase-inverter input for an output y is xh - a y - b.
    const double q = feedbackKeep * presence;
    const double a = spec.feedback * (1.0 - q);
    const double b = spec.feedback * q * feedbackLpState;
    const double u0 = xh - a * lastOut - b;

    // The transcendental calls that depend on the state only are issued first, so that they
    // overlap with the evaluations: the first phase-inverter curve, the core term and the
    // screen factor of the next step (from the supply before this step's update).
    const double inverter0 = std::tanh (u0 / spec.piInputScale);
    hysteresisTerm = spec.coreHysteresis * std::tanh (0.4 * lastOut);
    const double screenBase = std::max (supplyV / spec.bPlus, 0.2);
    if (! (screenBase == lastScreenBase)) // the supply often holds still at idle
    {
        lastScreenBase = screenBase;
        lastScreenFactor = std::pow (screenBase, 1.35);
    }

    // What the two or three evaluations share: it depends on the state only.
    const Shared sh = shared();

    Step s0, s1, s2;
    const double y0 = evaluate (inverter0, sh, s0);
    double c = lastOut - (lastOut - y0) / (1.0 + a * slope);
    const double u1 = xh - a * c - b;
    const double y1 = evaluate (std::tanh (u1 / spec.piInputScale), sh, s1);
    if (std::abs (u1 - u0) > 1.0e-9)
        slope = std::min (std::max ((y1 - y0) / (u1 - u0), 0.0), 10000.0);
    const Step* committed = &s1;
    solveIterations = std::max (s0.iterations, s1.iterations);
    solveResidual = std::max (s0.residual, s1.residual);
    if (std::abs (c - y1) > 1.0e-4)
    {
        c = c - (c - y1) / (1.0 + a * slope);
        evaluate (std::tanh ((xh - a * c - b) / spec.piInputScale), sh, s2);
        committed = &s2;
        solveIterations = std::max (solveIterations, s2.iterations);
        solveResidual = std::max (solveResidual, s2.residual);
    }

    capState1 = committed->capState1;
    capState2 = committed->capState2;
    halfPrimaryV = committed->halfPrimaryV;
    lp1State = committed->o1;
    lp2State = committed->o2;
    totalCurrent = committed->totalCurrent;
    flux += dt * committed->secondaryV;
    const double y = committed->o2;

    if (spec.cathodeBias)
        vk += cathodeStep * (totalCurrent - vk / spec.rCathode);

    feedbackLpState += feedbackLpK * (y - feedbackLpState);
    lastOut = y;

    screenFactor = lastScreenFactor;

    // Right after a switch to the reduced supply the voltage is still above the new open-circuit
    // value; it then falls through the supply equation instead of being cut to it in one step.
    // Otherwise the upper limit is the open-circuit voltage.
    const double supplyBefore = supplyV;
    supplyV += filterStep * ((supplyOpen - supplyV) / supplyR - (totalCurrent + 0.004));
    supplyV = std::min (std::max (supplyV, 0.4 * supplyNominal), std::max (supplyOpen, supplyBefore));

    preampSupply += preampSupplyK * ((1.0 - 0.3 * (1.0 - supplyV / supplyNominal)) - preampSupply);

    // NaN, infinity or an absurd voltage in the state would stay there (or deafen the amp for
    // seconds): start again from idle. No real signal comes near 1e9 V.
    const double sum = inputHpState + capState1 + capState2 + vk + halfPrimaryV + flux + lastOut
                     + feedbackLpState + slope + supplyV + preampSupply + screenFactor;
    if (! (std::abs (sum) < 1.0e9))
        reset();

    return -(y * spec.outputScale);
}

} // namespace kelm::reference::tube
