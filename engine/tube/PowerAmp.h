#pragma once

#include "tube/PowerAmpComponents.h"

#include <cstdint>
#include <vector>

namespace kelm::tube
{

// Push-pull output section: phase inverter, coupling caps with grid current, two pentodes
// (or triode-strapped), output transformer with saturating low corner, global feedback with
// presence, and a sagging supply that also feeds the preamp's relative supply.
class PowerAmp
{
public:
    static constexpr int kCurveSize = 4097;
    static constexpr int kTriodeRows = 461;
    static constexpr int kTriodeCols = 321;

    // Builds the tables and constants and resets the state; clears triode mode and the
    // reduced-power selection, keeps presence. Allocates: call outside the audio callback.
    void prepare (const PowerAmpSpec& s, double sampleRate);

    // Back to the idle state of preparation (settings and supply selection are kept).
    void reset();

    // One step: x is the phase-inverter input voltage; returns the output sample.
    // A state poisoned by a non-finite or absurdly large input is reset, so the amp recovers once the input is finite.
    double process (double x);

    // Share of the feedback that is low-passed, 0 .. spec().presenceMax.
    void setPresence (double p);
    void setTriodeMode (bool on) { triodeMode = on; }
    // Selects the reduced-power supply; the supply values change only when the selection does.
    void setReducedPower (bool on);

    const PowerAmpSpec& spec() const { return spc; }
    // Relative supply handed to the preamp stages (1 = nominal).
    double preampSupply() const { return preampSup; }

    // Observers of the operating point and the supply.
    double idleCurrentPerValve() const { return idleCurrent; }
    double idleCathodeVoltage() const { return idleCathode; }
    double gridBias() const { return fixedBias; }
    double cathodeVoltage() const { return vk; }
    double supplyVoltage() const { return supplyV; }
    double supplyNominal() const { return supplyNom; }
    double supplyResistance() const { return supplyR; }
    double supplyOpen() const { return supplyOpenV; }

    // The last step's solves: most primary-solve iterations of one evaluation, largest final
    // residual, and how many evaluations the feedback loop took.
    struct SolveStats
    {
        int32_t iterations;
        int32_t evaluations;
        double residual;
    };
    SolveStats lastSolve() const { return stats; }

    // The valve tables: plate current at unlimited plate voltage over the grid voltage
    // (-250 .. +60 V), the plate factor over the plate voltage (-50 .. 1200 V), and the
    // triode-strapped current over plate (-20 .. 900 V, rows) and grid (-120 .. +40 V, columns).
    const std::vector<double>& gridCurve() const { return gridTable; }
    const std::vector<double>& plateCurve() const { return plateTable; }
    const std::vector<double>& triodeTable() const { return triodeCurrents; }

    // Koren pentode plate current (screen at vg2), without screen current.
    double pentodeCurrent (double vg1, double vg2, double vp) const;

private:
    friend struct PowerAmpTestAccess;

    // One evaluation of the output section for a phase-inverter input: the candidate state.
    struct Candidate
    {
        double capState1, capState2, halfPrimaryV, secondaryV, o1, o2, totalCurrent;
    };

    // State-only parts of this step's evaluations.
    struct StepContext
    {
        double bias, couplingBias, p, lo, hi, corner, screen;
    };

    // The feedback loop of one step in progress.
    struct LoopState
    {
        StepContext sc;
        Candidate cand[2];
        double base, c, y;
        int32_t cur, evaluations;
    };

    // A step in three parts: input, context and first evaluation; the remaining evaluations;
    // the state update, which returns the output sample.
    void start (double x, LoopState& st);
    void iterate (LoopState& st);
    double commit (const LoopState& st);

    double evaluate (double u, double hStart, const StepContext& sc, Candidate& out);
    double solvePentode (double c1, double c2, double h, const StepContext& sc, double& i1, double& i2);
    double solveTriode (double g1, double g2, double h, const StepContext& sc, double& i1, double& i2);
    double gridVoltage (double drive, const StepContext& sc, double cap, double& capState) const;
    void setSupply (double nominal, double resistance);

    PowerAmpSpec spc;
    double fs = 48000.0;
    double dt = 1.0 / 48000.0;

    std::vector<double> gridTable;
    std::vector<double> plateTable;
    std::vector<double> triodeCurrents;

    double idleCurrent = 0.0;
    double idleCathode = 0.0;
    double fixedBias = 0.0;

    // Constants of the step.
    double inputHpK = 0.0;
    double feedbackLpK = 0.0;
    double lowCornerW = 0.0;
    double couplingK = 0.0;
    double gridG = 0.0;
    double lp1K = 0.0;
    double lp2K = 0.0;
    double preampSupplyK = 0.0;
    double invTurns = 0.0;
    double invInputScale = 1.0;
    double invCoreSaturation = 1.0;
    double invBPlus = 1.0;
    double invRCathode = 0.0;
    double zq = 0.0;
    double piHalfTail = 0.0;
    double gridD = 1.0;
    double invGridD = 1.0;
    double gridDD = 1.0;
    double gridK43 = 0.0;
    double gridK23 = 0.0;
    double gridK075 = 0.0;
    double gridDen = 1.0;
    double stopperG = 0.0;
    double cathodeStep = 0.0;
    double filterStep = 0.0;

    // Settings.
    double presence = 0.0;
    double feedbackDirect = 0.0;  // feedback on the output itself
    double feedbackLow = 0.0;     // feedback on the presence low-pass
    bool triodeMode = false;
    bool reducedActive = false;
    double supplyNom = 0.0;
    double supplyR = 0.0;
    double supplyOpenV = 0.0;
    double invSupplyNom = 0.0;
    double invSupplyR = 0.0;

    // State.
    double inputHpState = 0.0;
    double capState1 = 0.0;
    double capState2 = 0.0;
    double vk = 0.0;
    double halfPrimaryV = 0.0;
    double lastHalfPrimaryV = 0.0;
    double flux = 0.0;
    double lastOut = 0.0;
    double out2 = 0.0;  // outputs of the two steps before lastOut
    double out3 = 0.0;
    double feedbackLpState = 0.0;
    double lp1State = 0.0;
    double lp2State = 0.0;
    double slope = 40.0;
    double totalCurrent = 0.0;
    double screenFactor = 1.0;
    double supplyV = 0.0;
    double preampSup = 1.0;
    double lastScreenBase = 1.0;
    double lastScreenFactor = 1.0;
    int32_t screenSteps = 0;
    SolveStats stats {};
};

} // namespace kelm::tube
