#pragma once

#include "tube/StageComponents.h"

#include <cstdint>
#include <vector>

namespace kelm::tube
{

// Plate current against a voltage, sampled at `perVolt` entries per volt from `first` to `last`.
struct CurrentTable
{
    double first = 0.0;
    double last = 0.0;
    double perVolt = 0.0;
    std::vector<double> values;

    // Linear interpolation at fractional index u; beyond either end the end segment is extended.
    double at (double u) const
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
};

// One 12AX7 gain stage: coupling capacitor with grid leak and grid current, Miller low-pass,
// Koren triode, bypassed or unbypassed cathode, plate load from a sagging supply.
class TriodeStage
{
public:
    // Builds the operating point, the plate-current table and all constants; resets the state.
    // Allocates (table storage): call outside the audio callback.
    void prepare (const StageSpec& s, double sampleRate);

    // Back to the quiescent point (grid and coupling capacitor at 0 V, cathode at its quiescent voltage).
    void reset();

    // One step: x is the input voltage, supply the relative supply (1 = nominal).
    // Returns the change of the plate voltage from its quiescent value (inverting).
    // A state poisoned by a non-finite or absurdly large input is reset, so the stage recovers once the input is finite.
    double process (double x, double supply);

    // Sets the bypass capacitor (of a bypassed stage) and the constants that depend on it; the
    // table, the operating point and the Miller low-pass stay.
    void setCathodeCapacitor (double c);
    // Share of the previous stage's swing that reaches this stage.
    void setInputGain (double g);

    const StageSpec& spec() const { return spc; }
    double sampleRate() const { return fs; }
    bool bypassed() const { return isBypassed; }
    // Operating point: plate current, cathode and plate voltage with no signal.
    double quiescentCurrent() const { return iq; }
    double quiescentCathode() const { return vk0; }
    double quiescentPlate() const { return vp0; }
    // State: coupling-capacitor, cathode and grid voltage.
    double couplingVoltage() const { return vCoupling; }
    double cathodeVoltage() const { return vk; }
    double gridVoltage() const { return vGrid; }
    // Plate current over the grid-to-cathode voltage (bypassed) or the grid voltage (unbypassed).
    const CurrentTable& plateCurrentTable() const { return isBypassed ? ipOfVgk : iOfVg; }

private:
    void updateConstants();

    StageSpec spc;
    double fs = 48000.0;
    double dt = 1.0 / 48000.0;

    double iq = 0.0;
    double vk0 = 0.0;
    double vp0 = 0.0;

    double couplingK = 0.0;
    double gridG = 0.0;
    double cathodeK = 0.0;
    double invRk = 0.0;
    double cathodeKeep = 1.0;   // 1 - cathodeK / rCathode
    double millerK = 0.0;

    // Constant parts of the grid solve, set with the constants above.
    double gridD = 1.0;         // 1 + couplingK
    double invGridD = 1.0;      // 1 / gridD
    double couplingStep = 0.0;  // dt / cCoupling
    double gridKeep = 0.0;      // 1 - millerK
    double millerD = 0.0;       // millerK / gridD
    double diodeC = 0.0;        // gridG ((1 - millerK) rSource - millerK couplingStep / gridD)
    double diodeC25 = 0.0;      // 2.5 diodeC
    double diodeC04 = 0.0;      // 0.4 diodeC
    double diodeC1 = 1.0;       // 1 - diodeC
    double diodeKneeR = 0.8;    // right-hand side at the end of the knee
    double gridKeep128 = 0.0;   // gridKeep x table entries per volt
    double inputToIndex = 0.0;  // millerK / gridD x table entries per volt
    double inputGainToIndex = 0.0;  // inputGain x inputToIndex

    double vCoupling = 0.0;
    double vk = 0.0;
    double vGrid = 0.0;

    bool isBypassed = false;

    CurrentTable ipOfVgk;  // bypassed stages: grid-to-cathode voltage -12 V .. +4 V
    CurrentTable iOfVg;    // unbypassed stages: grid voltage -12 V .. +20 V
};

} // namespace kelm::tube
