#include "tube/PowerAmp.h"

#include "tube/Koren.h"
#include "DspMath.h"

#include <algorithm>
#include <cmath>

namespace kelm::tube
{

namespace
{
constexpr double kGridFirst = -250.0;
constexpr double kGridPerVolt = 4096.0 / 310.0;
constexpr double kPlateFirst = -50.0;
constexpr double kPlatePerVolt = 4096.0 / 1250.0;
constexpr double kTriodePlateFirst = -20.0;
constexpr double kTriodeRowsPerVolt = 0.5;
constexpr double kTriodeGridFirst = -120.0;
constexpr double kTriodeColsPerVolt = 2.0;
constexpr double kCurveTop = PowerAmp::kCurveSize - 1.000001;
constexpr double kRowTop = PowerAmp::kTriodeRows - 1.000001;
constexpr double kColTop = PowerAmp::kTriodeCols - 1.000001;

constexpr double kScreenCurrentShare = 1.08;  // cathode current per plate current, pentode mode
constexpr double kPreampDraw = 0.004;         // supply current of the preamp (A)
constexpr double kScreenExponent = 1.35;      // screen factor against the relative supply
// Second and third coefficients of (1 + r)^1.35 and the steps between exact powers.
constexpr double kScreenSeries2 = kScreenExponent * (kScreenExponent - 1.0) / 2.0;
constexpr double kScreenSeries3 = kScreenSeries2 * (kScreenExponent - 2.0) / 3.0;
constexpr int kScreenAnchorSteps = 64;
constexpr double kInstabilityLimit = 1.0e9;   // no real signal comes near this many volts

// The primary solve stops once its residual is below this (V); the feedback loop once the
// output it assumed and the one it got differ by less than kLoopTolerance (V at the secondary
// before the output scale), which keeps the loop within rounding of its fixed point.
constexpr double kPrimaryTolerance = 1.0e-9;
constexpr int kPrimaryMaxIterations = 16;
constexpr double kLoopTolerance = 3.0e-5;
constexpr int kLoopMaxEvaluations = 4;

// A point of a linearly interpolated table: the segment it lies on (-1 or the table size when
// the index was clamped at an end, where the table is flat), the value and its slope per index.
struct Piece
{
    int segment;
    double value;
    double slope;
};

inline Piece curvePiece (const double* t, double u, double top, int size)
{
    if (! (u > 0.0)) // also a NaN index
        return { -1, t[0], 0.0 };
    if (u >= top)
    {
        const int i = static_cast<int> (top);
        return { size, t[i] + (t[i + 1] - t[i]) * (top - i), 0.0 };
    }
    const int i = static_cast<int> (u);
    const double d = t[i + 1] - t[i];
    return { i, t[i] + d * (u - i), d };
}

// Whether index u lies on the same piece as p, so that p's line gives the table value there.
inline bool samePiece (const Piece& p, double u, double top, int size)
{
    if (p.segment < 0)
        return ! (u > 0.0);
    if (p.segment == size)
        return u >= top;
    return u >= p.segment && u <= p.segment + 1 && u < top;
}

// Linear interpolation in a 4097-entry curve at voltage v (index clamped to the table).
inline double curveAt (const double* t, double v, double first, double perVolt)
{
    const double u = clampIndex ((v - first) * perVolt, kCurveTop);
    const int i = static_cast<int> (u);
    return t[i] + (t[i + 1] - t[i]) * (u - i);
}

// The bracket-safeguarded Newton step on the primary's half voltage h: narrows the bracket by
// the sign of the residual, then takes the Newton step when it stays inside, else bisects.
inline double newtonStep (double h, double res, double deriv, double& lo, double& hi, bool& newton)
{
    if (res > 0.0)
        hi = h;
    else
        lo = h;
    const double next = h - res / deriv;
    newton = next > lo && next < hi;
    return newton ? next : 0.5 * (lo + hi);
}
} // namespace

double PowerAmp::pentodeCurrent (double vg1, double vg2, double vp) const
{
    const double e1 = vg2 / spc.kp * softplus (spc.kp * (1.0 / spc.mu + vg1 / vg2));
    if (e1 <= 0.0)
        return 0.0;
    return 2.0 * std::pow (e1, spc.ex) / spc.kg1 * std::atan (vp / spc.kvb);
}

void PowerAmp::prepare (const PowerAmpSpec& s, double sampleRate)
{
    spc = s;
    fs = sampleRate;
    dt = 1.0 / fs;

    // Idle point.
    if (spc.cathodeBias)
    {
        double lo = 0.0, hi = 0.2;
        for (int n = 0; n < 64; ++n)
        {
            const double r = 0.5 * (lo + hi);
            const double vkIdle = 2.0 * spc.rCathode * kScreenCurrentShare * r;
            const double vp = spc.bPlus - vkIdle;
            const double ip = vp <= 0.0 ? 0.0 : pentodeCurrent (-vkIdle, vp, vp);
            if (r > ip)
                hi = r;
            else
                lo = r;
        }
        const double r = 0.5 * (lo + hi);
        idleCurrent = r;
        idleCathode = 2.0 * spc.rCathode * kScreenCurrentShare * r;
        fixedBias = 0.0;
    }
    else
    {
        double lo = 0.0, hi = 200.0;
        for (int n = 0; n < 64; ++n)
        {
            const double b = 0.5 * (lo + hi);
            if (pentodeCurrent (-b, spc.bPlus, spc.bPlus) < spc.idleCurrent)
                hi = b;
            else
                lo = b;
        }
        fixedBias = -(0.5 * (lo + hi));
        idleCurrent = spc.idleCurrent;
        idleCathode = 0.0;
    }

    // Grid curve: plate current at unlimited plate voltage, as a factor of the plate curve.
    gridTable.assign (kCurveSize, 0.0);
    {
        const double vg2 = spc.bPlus - idleCathode;
        const double plateLimit = std::atan (1.0e9 / spc.kvb) / (kPi / 2.0);
        for (int i = 0; i < kCurveSize; ++i)
        {
            const double vg1 = kGridFirst + i / kGridPerVolt;
            const double e1 = vg2 / spc.kp * softplus (spc.kp * (1.0 / spc.mu + vg1 / vg2));
            gridTable[(size_t) i] = e1 <= 0.0 ? 0.0 : 2.0 * std::pow (e1, spc.ex) / spc.kg1 * plateLimit;
        }
    }

    plateTable.assign (kCurveSize, 0.0);
    for (int i = 0; i < kCurveSize; ++i)
    {
        const double vp = kPlateFirst + i / kPlatePerVolt;
        plateTable[(size_t) i] = vp <= 0.0 ? 0.0 : std::atan (vp / spc.kvb);
    }

    // Triode-strapped valve: screen tied to the plate, plate plus screen current.
    triodeCurrents.assign ((size_t) kTriodeRows * kTriodeCols, 0.0);
    for (int i = 0; i < kTriodeRows; ++i)
    {
        const double vp = kTriodePlateFirst + i / kTriodeRowsPerVolt;
        if (vp <= 0.0)
            continue;
        for (int j = 0; j < kTriodeCols; ++j)
        {
            const double vg = kTriodeGridFirst + j / kTriodeColsPerVolt;
            const double plate = pentodeCurrent (vg, vp, vp);
            const double drive = vg + vp / spc.mu;
            const double screen = drive > 0.0 ? std::pow (drive, spc.ex) / spc.kg2 : 0.0;
            triodeCurrents[(size_t) i * kTriodeCols + (size_t) j] = plate + screen;
        }
    }

    inputHpK = cornerCoef (spc.inputHighPassHz, fs);
    feedbackLpK = cornerCoef (spc.feedbackLowPassHz, fs);
    lowCornerW = 2.0 * kPi * spc.lowCornerHz;
    couplingK = dt / (spc.cCoupling * spc.rGrid);
    gridG = 1.0 / (spc.rStopper + 1000.0);
    const double gridK = gridG * dt / spc.cCoupling;
    lp1K = cornerCoef (std::min (spc.lowPassHz1, 0.45 * fs), fs);
    lp2K = cornerCoef (std::min (spc.lowPassHz2, 0.45 * fs), fs);
    preampSupplyK = 1.0 - std::exp (-1.0 / (0.0025 * fs));

    invTurns = 1.0 / std::sqrt (spc.zPrimary / spc.zLoad);
    invInputScale = 1.0 / spc.piInputScale;
    invCoreSaturation = 1.0 / spc.coreSaturation;
    invBPlus = 1.0 / spc.bPlus;
    invRCathode = 1.0 / spc.rCathode;
    zq = spc.zPrimary / 4.0;
    piHalfTail = spc.piTailCurrent * 0.5;
    gridD = 1.0 + couplingK;
    invGridD = 1.0 / gridD;
    gridDD = gridD * gridD;
    gridK43 = gridK * 4.0 / 3.0;
    gridK23 = gridK * 2.0 / 3.0;
    gridK075 = 0.75 * gridK;
    gridDen = gridK + 1.0 + couplingK;
    stopperG = gridG * spc.rStopper;
    cathodeStep = dt / spc.cCathode;
    filterStep = dt / spc.cFilter;

    triodeMode = false;
    reducedActive = false;
    setSupply (spc.bPlus, spc.rSupply);
    setPresence (presence);

    reset();
}

void PowerAmp::reset()
{
    inputHpState = 0.0;
    capState1 = 0.0;
    capState2 = 0.0;
    vk = idleCathode;
    halfPrimaryV = 0.0;
    lastHalfPrimaryV = 0.0;
    flux = 0.0;
    lastOut = 0.0;
    out2 = 0.0;
    out3 = 0.0;
    feedbackLpState = 0.0;
    lp1State = 0.0;
    lp2State = 0.0;
    slope = 40.0;
    totalCurrent = 2.0 * kScreenCurrentShare * idleCurrent;
    screenFactor = 1.0;
    supplyV = supplyNom;
    preampSup = 1.0;
    lastScreenBase = 1.0;
    lastScreenFactor = 1.0;
    screenSteps = 0;
}

void PowerAmp::setPresence (double p)
{
    presence = p;
    // The phase-inverter input for an output y is xh - feedbackDirect y - feedbackLow lp, which
    // equals feedback ((1 - presence) y + presence x the feedback low-pass after its update with y).
    const double q = (1.0 - feedbackLpK) * presence;
    feedbackDirect = spc.feedback * (1.0 - q);
    feedbackLow = spc.feedback * q;
}

void PowerAmp::setReducedPower (bool on)
{
    if (on == reducedActive)
        return;
    reducedActive = on;
    if (on)
        setSupply (spc.bPlusReduced, spc.rSupplyReduced);
    else
        setSupply (spc.bPlus, spc.rSupply);
}

void PowerAmp::setSupply (double nominal, double resistance)
{
    supplyNom = nominal;
    supplyR = resistance;
    invSupplyNom = 1.0 / nominal;
    invSupplyR = 1.0 / resistance;
    // The unloaded voltage that gives the nominal one at idle.
    supplyOpenV = supplyNom + supplyR * (2.0 * kScreenCurrentShare * idleCurrent + kPreampDraw);
}

// Grid of one output valve behind its coupling capacitor, with grid current above 0 V
// (knee 1.5 V). Returns the grid voltage; capState receives the new capacitor voltage.
inline double PowerAmp::gridVoltage (double drive, const StepContext& sc, double cap, double& capState) const
{
    const double e = drive + sc.bias;
    const double bb = (e - cap) + sc.couplingBias;
    double a;
    if (bb <= 0.0)
    {
        a = bb * invGridD;
        capState = e - a;
        return a;
    }
    a = (std::sqrt (gridDD + bb * gridK43) - gridD) / gridK23;
    if (a >= 1.5)
        a = (bb + gridK075) / gridDen;
    capState = e - a;
    const double psi = a < 1.5 ? a * a / 3.0 : a - 0.75;
    return a - stopperG * psi;
}

// Pentode pair on the primary: H = zPrimary / 4 (I1 - I2), I1 = c1 plate(P - H), I2 = c2 plate(P + H).
// Newton with the slopes of the interpolated plate curve: once both plates stay on their table
// segments the step lands on the root of the interpolated curve.
double PowerAmp::solvePentode (double c1, double c2, double h, const StepContext& sc, double& i1, double& i2)
{
    const double* t = plateTable.data();
    double lo = sc.lo, hi = sc.hi;
    h = std::min (std::max (h, lo), hi);
    double res = 0.0;
    int n = 0;
    for (;;)
    {
        ++n;
        const double u1 = (sc.p - h - kPlateFirst) * kPlatePerVolt;
        const double u2 = (sc.p + h - kPlateFirst) * kPlatePerVolt;
        const Piece a = curvePiece (t, u1, kCurveTop, kCurveSize);
        const Piece b = curvePiece (t, u2, kCurveTop, kCurveSize);
        i1 = c1 * a.value;
        i2 = c2 * b.value;
        res = h - zq * (i1 - i2);
        if (std::abs (res) < kPrimaryTolerance || n == kPrimaryMaxIterations)
            break;
        const double deriv = 1.0 + zq * kPlatePerVolt * (c1 * a.slope + c2 * b.slope);
        bool newton;
        h = newtonStep (h, res, deriv, lo, hi, newton);
        if (! newton)
            continue;
        const double v1 = (sc.p - h - kPlateFirst) * kPlatePerVolt;
        const double v2 = (sc.p + h - kPlateFirst) * kPlatePerVolt;
        if (samePiece (a, v1, kCurveTop, kCurveSize) && samePiece (b, v2, kCurveTop, kCurveSize))
        {
            i1 = c1 * (a.segment < 0 || a.segment == kCurveSize ? a.value : t[a.segment] + a.slope * (v1 - a.segment));
            i2 = c2 * (b.segment < 0 || b.segment == kCurveSize ? b.value : t[b.segment] + b.slope * (v2 - b.segment));
            res = h - zq * (i1 - i2);
            break;
        }
    }
    stats.iterations = std::max (stats.iterations, n);
    stats.residual = std::max (stats.residual, std::abs (res));
    return h;
}

// Triode-strapped pair: the same solve on the bilinear table, whose grid columns are fixed for
// the step; the plate rows give the slopes.
double PowerAmp::solveTriode (double g1, double g2, double h, const StepContext& sc, double& i1, double& i2)
{
    const double* t = triodeCurrents.data();
    const auto column = [t] (double g, double& fc) {
        const double c = clampIndex ((g - kTriodeGridFirst) * kTriodeColsPerVolt, kColTop);
        const int j = static_cast<int> (c);
        fc = c - j;
        return t + j;
    };
    double fc1, fc2;
    const double* col1 = column (g1, fc1);
    const double* col2 = column (g2, fc2);
    // Value along the plate axis at row index r (clamped) and the slope per row there.
    const auto rowAt = [] (const double* col, double fc, double r, int& row, double& slope) {
        r = clampIndex (r, kRowTop);
        row = static_cast<int> (r);
        const double* r0 = col + row * kTriodeCols;
        const double* r1 = r0 + kTriodeCols;
        const double v0 = r0[0] + (r0[1] - r0[0]) * fc;
        const double v1 = r1[0] + (r1[1] - r1[0]) * fc;
        slope = v1 - v0;
        return v0 + slope * (r - row);
    };

    double lo = sc.lo, hi = sc.hi;
    h = std::min (std::max (h, lo), hi);
    double res = 0.0;
    int n = 0;
    for (;;)
    {
        ++n;
        const double r1 = (sc.p - h - kTriodePlateFirst) * kTriodeRowsPerVolt;
        const double r2 = (sc.p + h - kTriodePlateFirst) * kTriodeRowsPerVolt;
        int row1, row2;
        double s1, s2;
        const double a = rowAt (col1, fc1, r1, row1, s1);
        const double b = rowAt (col2, fc2, r2, row2, s2);
        i1 = std::max (a, 0.0);
        i2 = std::max (b, 0.0);
        res = h - zq * (i1 - i2);
        if (std::abs (res) < kPrimaryTolerance || n == kPrimaryMaxIterations)
            break;
        // A clamped row or a current held at 0 is flat; elsewhere the row slope is exact.
        const bool lin1 = r1 > 0.0 && r1 < kRowTop && a > 0.0 && s1 >= 0.0;
        const bool lin2 = r2 > 0.0 && r2 < kRowTop && b > 0.0 && s2 >= 0.0;
        const double deriv = 1.0 + zq * kTriodeRowsPerVolt * ((lin1 ? s1 : std::max (s1, 0.0)) + (lin2 ? s2 : std::max (s2, 0.0)));
        bool newton;
        h = newtonStep (h, res, deriv, lo, hi, newton);
        if (! newton || ! lin1 || ! lin2)
            continue;
        const double q1 = (sc.p - h - kTriodePlateFirst) * kTriodeRowsPerVolt;
        const double q2 = (sc.p + h - kTriodePlateFirst) * kTriodeRowsPerVolt;
        if (q1 >= row1 && q1 <= row1 + 1 && q1 < kRowTop && q2 >= row2 && q2 <= row2 + 1 && q2 < kRowTop)
        {
            const double na = a + s1 * (q1 - r1);
            const double nb = b + s2 * (q2 - r2);
            if (na >= 0.0 && nb >= 0.0)
            {
                i1 = na;
                i2 = nb;
                res = h - zq * (i1 - i2);
                break;
            }
        }
    }
    stats.iterations = std::max (stats.iterations, n);
    stats.residual = std::max (stats.residual, std::abs (res));
    return h;
}

double PowerAmp::evaluate (double u, double hStart, const StepContext& sc, Candidate& out)
{
    // Long-tailed-pair phase inverter.
    const double i = piHalfTail * tanhViaExp (u * invInputScale);
    const double g1 = gridVoltage (-i * spc.piPlateA, sc, capState1, out.capState1);
    const double g2 = gridVoltage (i * spc.piPlateB, sc, capState2, out.capState2);

    double i1, i2, h;
    if (! triodeMode)
    {
        const double c1 = sc.screen * std::max (curveAt (gridTable.data(), g1, kGridFirst, kGridPerVolt), 0.0);
        const double c2 = sc.screen * std::max (curveAt (gridTable.data(), g2, kGridFirst, kGridPerVolt), 0.0);
        h = solvePentode (c1, c2, hStart, sc, i1, i2);
        out.totalCurrent = kScreenCurrentShare * (i1 + i2);
    }
    else
    {
        h = solveTriode (g1, g2, hStart, sc, i1, i2);
        out.totalCurrent = i1 + i2;
    }
    out.halfPrimaryV = h;

    // Output transformer: low corner whose loss grows with the fourth power of the flux ratio,
    // then the two output low-passes.
    const double v = -2.0 * h * invTurns - sc.corner;
    const double o1 = lp1State + lp1K * (v - lp1State);
    const double o2 = lp2State + lp2K * (o1 - lp2State);
    out.secondaryV = v;
    out.o1 = o1;
    out.o2 = o2;
    return o2;
}

void PowerAmp::start (double x, LoopState& st)
{
    glide (inputHpState, x, inputHpK);
    const double xh = x - inputHpState;

    // What this step's evaluations share: it depends on the state only.
    StepContext& sc = st.sc;
    sc.bias = spc.cathodeBias ? -vk : fixedBias;
    sc.couplingBias = couplingK * sc.bias;
    sc.p = supplyV - (spc.cathodeBias ? vk : 0.0);
    sc.lo = -1.5 * supplyV;
    sc.hi = 1.5 * supplyV;
    const double hysteresis = spc.coreHysteresis * tanhViaExp (0.4 * lastOut);
    const double k = flux * invCoreSaturation;
    const double k2 = k * k;
    sc.corner = lowCornerW * (flux * (1.0 + k2 * k2) + hysteresis);
    sc.screen = screenFactor;

    // The feedback loop: find y with y = output (xh - feedbackDirect y - feedbackLow lp). The
    // first guess extends the last three outputs; each correction is a Newton step with the
    // running slope of the output against the phase-inverter input; each evaluation starts
    // its primary solve where the previous one ended.
    st.base = xh - feedbackLow * feedbackLpState;
    stats = {};
    st.cur = 0;
    st.c = 3.0 * (lastOut - out2) + out3;
    st.y = evaluate (st.base - feedbackDirect * st.c, 2.0 * halfPrimaryV - lastHalfPrimaryV, sc, st.cand[0]);
    st.evaluations = 1;
}

void PowerAmp::iterate (LoopState& st)
{
    const double a = feedbackDirect;
    while (std::abs (st.c - st.y) > kLoopTolerance && st.evaluations < kLoopMaxEvaluations)
    {
        const double next = st.c - (st.c - st.y) / (1.0 + a * slope);
        const double du = a * (st.c - next);
        const double yNext = evaluate (st.base - a * next, st.cand[st.cur].halfPrimaryV, st.sc, st.cand[st.cur ^ 1]);
        if (std::abs (du) > 1.0e-9)
            slope = std::min (std::max ((yNext - st.y) / du, 0.0), 10000.0);
        st.c = next;
        st.y = yNext;
        st.cur ^= 1;
        ++st.evaluations;
    }
}

double PowerAmp::process (double x)
{
    LoopState st;
    start (x, st);
    iterate (st);
    return commit (st);
}

double PowerAmp::commit (const LoopState& st)
{
    const double y = st.y;
    stats.evaluations = st.evaluations;

    const Candidate& s = st.cand[st.cur];
    capState1 = s.capState1;
    capState2 = s.capState2;
    lastHalfPrimaryV = halfPrimaryV;
    halfPrimaryV = s.halfPrimaryV;
    lp1State = s.o1;
    lp2State = s.o2;
    totalCurrent = s.totalCurrent;
    flux += dt * s.secondaryV;

    if (spc.cathodeBias)
        vk += cathodeStep * (totalCurrent - vk * invRCathode);

    glide (feedbackLpState, y, feedbackLpK);
    out3 = out2;
    out2 = lastOut;
    lastOut = y;

    // The screen factor of the next step, from the supply before this step's update. The supply
    // moves by a few parts in 1e5 per step at most: between exact powers the factor follows it
    // by its series in the relative change (error below 1e-15 per step, re-anchored every
    // kScreenAnchorSteps steps).
    const double screenBase = std::max (supplyV * invBPlus, 0.2);
    if (screenBase != lastScreenBase) // the supply often holds still at idle
    {
        const double r = screenBase / lastScreenBase - 1.0;
        if (++screenSteps < kScreenAnchorSteps && std::abs (r) < 1.0e-3)
            lastScreenFactor *= 1.0 + r * (kScreenExponent + r * (kScreenSeries2 + r * kScreenSeries3));
        else
        {
            lastScreenFactor = std::pow (screenBase, kScreenExponent);
            screenSteps = 0;
        }
        lastScreenBase = screenBase;
    }
    screenFactor = lastScreenFactor;

    // Right after a switch to the reduced supply the voltage is still above the new open-circuit
    // value; it then falls through the supply equation instead of being cut to it in one step.
    // Otherwise the upper limit is the open-circuit voltage.
    const double supplyBefore = supplyV;
    supplyV += filterStep * ((supplyOpenV - supplyV) * invSupplyR - (totalCurrent + kPreampDraw));
    supplyV = std::min (std::max (supplyV, 0.4 * supplyNom), std::max (supplyOpenV, supplyBefore));

    glide (preampSup, 1.0 - 0.3 * (1.0 - supplyV * invSupplyNom), preampSupplyK);

    // NaN, infinity or an absurd voltage in the state would stay there (or deafen the amp for
    // seconds): start again from idle.
    const double sum = inputHpState + capState1 + capState2 + vk + halfPrimaryV + flux + lastOut
                     + feedbackLpState + slope + supplyV + preampSup + screenFactor;
    if (! (std::abs (sum) < kInstabilityLimit))
        reset();

    return -(y * spc.outputScale);
}

} // namespace kelm::tube
