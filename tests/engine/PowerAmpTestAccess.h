#pragma once

// Test-only access to a power amp's tables and state, to blind a table or poison the state.

#include "tube/PowerAmp.h"

#include <limits>
#include <vector>

namespace kelm::tube
{

struct PowerAmpTestAccess
{
    static std::vector<double>& gridCurve (PowerAmp& a) { return a.gridTable; }
    static std::vector<double>& plateCurve (PowerAmp& a) { return a.plateTable; }
    static double totalCurrent (const PowerAmp& a) { return a.totalCurrent; }
    static double halfPrimaryV (const PowerAmp& a) { return a.halfPrimaryV; }
    static void poisonFlux (PowerAmp& a) { a.flux = std::numeric_limits<double>::infinity(); }
};

} // namespace kelm::tube
