#pragma once

#include <cstdint>
#include <vector>

namespace kelm::tube
{

// Koren's pentode constants.
struct PentodeModel
{
    double mu = 0.0;
    double ex = 0.0;
    double kg1 = 0.0;
    double kg2 = 0.0;
    double kp = 0.0;
    double kvb = 0.0;
};

inline constexpr PentodeModel kEL84 { 19.0, 1.35, 600.0, 4200.0, 200.0, 15.0 };
inline constexpr PentodeModel k6L6 { 8.7, 1.35, 1460.0, 4500.0, 48.0, 12.0 };

// The valve constants followed by the component values of one output section.
// Aggregate: PowerAmpSpec { kEL84, true, 330.0, 8000.0, ... } in field order.
struct PowerAmpSpec : PentodeModel
{
    bool cathodeBias = true;         // shared cathode resistor and bypass cap; false = fixed grid bias
    double bPlus = 0.0;              // nominal supply (V)
    double zPrimary = 0.0;           // plate-to-plate primary impedance (ohm)
    double zLoad = 8.0;              // speaker load (ohm)
    double idleCurrent = 0.0;        // fixed bias: target idle plate current per valve (A)
    double rCathode = 0.0;           // shared cathode resistor (ohm)
    double cCathode = 0.0;           // cathode bypass capacitor (F)
    double rSupply = 0.0;            // supply source resistance (ohm)
    double cFilter = 0.0;            // supply filter capacitor (F)
    double bPlusReduced = 0.0;       // nominal supply in reduced-power mode (V)
    double rSupplyReduced = 0.0;     // supply resistance in reduced-power mode (ohm)
    double piTailCurrent = 0.0;      // phase-inverter tail current (A)
    double piInputScale = 1.0;       // phase-inverter input voltage scale (V)
    double piPlateA = 0.0;           // plate resistor feeding the first output grid (ohm)
    double piPlateB = 0.0;           // plate resistor feeding the second output grid (ohm)
    double inputHighPassHz = 0.0;    // input DC-blocking corner (Hz)
    double cCoupling = 0.0;          // grid coupling capacitor (F)
    double rGrid = 0.0;              // grid leak (ohm)
    double rStopper = 0.0;           // grid stopper (ohm)
    double feedback = 0.0;           // negative-feedback amount
    double feedbackLowPassHz = 0.0;  // corner of the presence low-pass (Hz)
    double presenceMax = 0.0;        // largest share of the feedback that presence low-passes
    double lowCornerHz = 0.0;        // transformer low-frequency corner (Hz)
    double coreSaturation = 1.0;     // flux at which the core saturates (V s)
    double coreHysteresis = 0.0;     // weight of the output-dependent core term
    double lowPassHz1 = 0.0;         // first output low-pass (Hz)
    double lowPassHz2 = 0.0;         // second output low-pass (Hz)
    double outputScale = 1.0;        // secondary voltage to output sample
};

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

    static constexpr int kCurveSize = 4097;
    static constexpr int kTriodeRows = 461;
    static constexpr int kTriodeCols = 321;
};

} // namespace kelm::tube
