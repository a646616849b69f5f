#pragma once

// Test-only reference: the straightforward implementation of the valve models, the two amp
// circuits and the engine as they were before the speed work, kept unchanged so that the
// optimised engine can be compared with it. Everything else comes from the live engine.

#include "tube/StageComponents.h"

#include <cstdint>
#include <vector>

namespace kelm::reference::tube
{

using kelm::tube::StageSpec;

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

    // One step: x is the input voltage, supply the relative supply (1 = nominal).
    // Returns the change of the plate voltage from its quiescent value (inverting).
    // A state poisoned by a non-finite or absurdly large input is reset, so the stage recovers once the input is finite.
    double process (double x, double supply);

    // Back to the quiescent point (grid and coupling capacitor at 0 V, cathode at vk0).
    void reset();

    // Recomputes couplingK, gridG, cathodeK, invRk and the grid-solve constants from spec (after a change of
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
    double cathodeK = 0.0;
    double invRk = 0.0;
    double millerK = 0.0;

    // Constant parts of the grid solve, set with the constants above.
    double gridD = 1.0;         // 1 + couplingK
    double couplingStep = 0.0;  // dt / cCoupling
    double gridKeep = 0.0;      // 1 - millerK
    double millerD = 0.0;       // millerK / gridD
    double diodeC = 0.0;        // gridG ((1 - millerK) rSource - millerK couplingStep / gridD)
    double diodeC25 = 0.0;      // 2.5 diodeC
    double diodeC04 = 0.0;      // 0.4 diodeC
    double diodeC1 = 1.0;       // 1 - diodeC
    double diodeKneeR = 0.8;    // right-hand side at the end of the knee

    double vCoupling = 0.0;
    double vk = 0.0;
    double vGrid = 0.0;

    bool bypassed = false;

    CurrentTable ipOfVgk;  // bypassed stages: grid-to-cathode voltage -12 V .. +4 V
    CurrentTable iOfVg;    // unbypassed stages: grid voltage -12 V .. +20 V
};

} // namespace kelm::reference::tube
