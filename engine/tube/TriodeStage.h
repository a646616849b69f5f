#pragma once

#include <cstdint>
#include <vector>

namespace kelm::tube
{

// Component values of one common-cathode 12AX7 stage (SI units).
struct StageSpec
{
    double bPlus = 0.0;      // plate supply at nominal supply (V)
    double rPlate = 0.0;     // plate load (ohm)
    double rCathode = 0.0;   // cathode resistor (ohm)
    double cCathode = 0.0;   // cathode bypass capacitor (F); 0 = unbypassed
    double cCoupling = 0.0;  // input coupling capacitor (F)
    double rGrid = 0.0;      // grid leak to ground (ohm)
    double rSource = 0.0;    // source resistance plus grid stopper in series with the grid (ohm)
    double inputGain = 1.0;  // factor applied to the input voltage
};

// Plate current against a voltage, sampled at `perVolt` entries per volt from `first` to `last`.
struct CurrentTable
{
    double first = 0.0;
    double last = 0.0;
    double perVolt = 0.0;
    std::vector<double> values;

    // Linear interpolation at fractional index u; beyond either end the end segment is extended.
    double at (double u) const;
};

// One 12AX7 gain stage: coupling capacitor with grid leak and grid current, Miller low-pass,
// Koren triode, bypassed or unbypassed cathode, plate load from a sagging supply.
class TriodeStage
{
public:
    // Builds the operating point, the plate-current table and all constants; resets the state.
    // Allocates (table storage): call outside the audio callback.
    void prepare (const StageSpec& s, double sampleRate);

    // One step: x is the input voltage, supply the relative supply (1 = nominal).
    // Returns the change of the plate voltage from its quiescent value (inverting).
    // A state poisoned by a non-finite or absurdly large input is reset, so the stage recovers once the input is finite.
    double process (double x, double supply);

    // Back to the quiescent point (grid and coupling capacitor at 0 V, cathode at vk0).
    void reset();

    // Recomputes couplingK, gridG, gridK, cathodeK and invRk from spec (after a change of
    // spec.cCathode); the table, the operating point and millerK stay.
    void updateConstants();

    // Sets the bypass capacitor of a bypassed stage and recomputes the constants that depend on it.
    void setCathodeCapacitor (double c);

    StageSpec spec;
    double fs = 48000.0;
    double dt = 1.0 / 48000.0;

    double iq = 0.0;
    double vk0 = 0.0;
    double vp0 = 0.0;

    double couplingK = 0.0;
    double gridG = 0.0;
    double gridK = 0.0;
    double cathodeK = 0.0;
    double invRk = 0.0;
    double millerK = 0.0;

    double vCoupling = 0.0;
    double vk = 0.0;
    double vGrid = 0.0;

    bool bypassed = false;

    CurrentTable ipOfVgk;  // bypassed stages: grid-to-cathode voltage -12 V .. +4 V
    CurrentTable iOfVg;    // unbypassed stages: grid voltage -12 V .. +20 V
};

} // namespace kelm::tube
