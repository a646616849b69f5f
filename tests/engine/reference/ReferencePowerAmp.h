#pragma once

// Test-only reference: the straightforward implementation of the valve models, the two amp
// circuits and the engine as they were before the speed work, kept unchanged so that the
// optimised engine can be compared with it. Everything else comes from the live engine.

#include "tube/PowerAmpComponents.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace kelm::reference::tube
{

using kelm::tube::k6L6;
using kelm::tube::kEL84;
using kelm::tube::PentodeModel;
using kelm::tube::PowerAmpSpec;

// Push-pull output section: phase inverter, coupling caps with grid current, two pentodes
// (or triode-strapped), output transformer with saturating low corner, global feedback with
// presence, and a sagging supply that also feeds the preamp's relative supply.
class PowerAmp
{
public:
    // Candidate state of one evaluation of the output section.
    struct Step
    {
        double capState1 = 0.0;
        double capState2 = 0.0;
        double halfPrimaryV = 0.0;
        double secondaryV = 0.0;
        double o1 = 0.0;            // first output low-pass
        double o2 = 0.0;            // second output low-pass
        double totalCurrent = 0.0;
        int32_t iterations = 0;     // primary-solve evaluations used (1..8)
        double residual = 0.0;      // |residual| of the last evaluation
    };

    // Builds the tables and constants and resets the state; clears triodeMode and the
    // reduced-power selection, keeps presence. Allocates: call outside the audio callback.
    void prepare (const PowerAmpSpec& s, double sampleRate);

    // One step: x is the phase-inverter input voltage; returns the output sample.
    // A state poisoned by a non-finite or absurdly large input is reset, so the amp recovers once the input is finite.
    double process (double x);

    // Evaluates the output section for phase-inverter input u without changing the object.
    double forward (double u, Step& step) const;

    // The parts of one evaluation that depend on the state only (not on the input), so the
    // two or three evaluations of a step share them.
    struct Shared
    {
        double bias = 0.0;
        double couplingBias = 0.0;
        double p = 0.0;
        double lo = 0.0;
        double hi = 0.0;
        double h = 0.0;       // starting half-primary voltage
        double v1 = 0.0;      // plate voltages at h
        double v2 = 0.0;
        double plate1 = 0.0;  // pentode mode: plate curve at v1, v2 and the derivative denominators
        double plate2 = 0.0;
        double den1 = 1.0;
        double den2 = 1.0;
        double corner = 0.0;  // transformer low-corner loss term
    };
    Shared shared() const;
    // forward() with the phase-inverter curve tanh (u / piInputScale) already computed.
    double evaluate (double inverter, const Shared& sh, Step& step) const;

    // Selects the reduced-power supply; the supply values change only when the selection does.
    void setReducedPower (bool on);

    // Back to the idle state of preparation (parameters and supply selection are kept).
    void reset();

    // Koren pentode plate current (screen at vg2), without screen current.
    double pentodeCurrent (double vg1, double vg2, double vp) const;

    PowerAmpSpec spec;
    double fs = 48000.0;
    double dt = 1.0 / 48000.0;
    double turnsRatio = 1.0;

    std::vector<double> gridCurve;    // 4097 entries, grid -250 V .. +60 V
    std::vector<double> plateCurve;   // 4097 entries, plate -50 V .. 1200 V
    std::vector<double> triodeTable;  // 461 rows (plate -20 V .. 900 V) x 321 columns (grid -120 V .. +40 V)

    double idleCurrentPerValve = 0.0;
    double idleCathodeVoltage = 0.0;
    double gridBias = 0.0;

    double inputHpK = 0.0;
    double feedbackLpK = 0.0;
    double lowCornerW = 0.0;
    double couplingK = 0.0;
    double gridG = 0.0;
    double gridK = 0.0;
    double lp1K = 0.0;
    double lp2K = 0.0;
    double preampSupplyK = 0.0;

    double presence = 0.0;      // 0 .. presenceMax
    bool triodeMode = false;
    bool reducedActive = false;

    double supplyNominal = 0.0;
    double supplyR = 0.0;
    double supplyOpen = 0.0;

    double inputHpState = 0.0;
    double capState1 = 0.0;
    double capState2 = 0.0;
    double vk = 0.0;
    double halfPrimaryV = 0.0;
    double flux = 0.0;
    double lastOut = 0.0;
    double feedbackLpState = 0.0;
    double lp1State = 0.0;
    double lp2State = 0.0;
    double slope = 40.0;
    double hysteresisTerm = 0.0;
    double totalCurrent = 0.0;
    double screenFactor = 1.0;
    double supplyV = 0.0;
    double preampSupply = 1.0;

    // Diagnostics of the last step: most primary-solve evaluations and largest final residual
    // over the step's two or three evaluations.
    int32_t solveIterations = 0;
    double solveResidual = 0.0;

    // Constant parts of the step, set by prepare().
    double zq = 0.0;
    double piHalfTail = 0.0;
    double gridD = 1.0;
    double gridDD = 1.0;
    double gridK23 = 0.0;
    double gridK075 = 0.0;
    double gridDen = 1.0;
    double cathodeStep = 0.0;
    double filterStep = 0.0;
    double feedbackKeep = 1.0;

    // Last argument and result of the screen-factor power (a NaN argument never matches).
    double lastScreenBase = std::numeric_limits<double>::quiet_NaN();
    double lastScreenFactor = 1.0;

    static constexpr int kCurveSize = 4097;
    static constexpr int kTriodeRows = 461;
    static constexpr int kTriodeCols = 321;

private:
    double gridVoltage (double drive, const Shared& sh, double cap, double& capState) const;
};

} // namespace kelm::reference::tube
