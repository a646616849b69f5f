#pragma once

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

} // namespace kelm::tube
