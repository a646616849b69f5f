#pragma once

// Component values of the two output sections and of a typical preamp stage, shared by the
// engine's component tests and benchmarks.

#include "tube/PowerAmp.h"
#include "tube/TriodeStage.h"

namespace kelm::test
{

inline tube::PowerAmpSpec el84Spec()
{
    return { tube::kEL84, true, 330.0, 8000.0, 8.0, 0.03, 130.0, 220e-6, 150.0, 32e-6, 290.0, 220.0,
             0.002, 2.6, 82000.0, 100000.0, 7.2, 22e-9, 470000.0, 1500.0, 0.06, 2600.0, 0.9,
             48.0, 0.055, 0.006, 13500.0, 19000.0, 1.0 / 28.0 };
}

inline tube::PowerAmpSpec sixL6Spec()
{
    return { tube::k6L6, false, 400.0, 6600.0, 8.0, 0.03, 130.0, 220e-6, 110.0, 47e-6, 290.0, 220.0,
             0.0024, 3.0, 82000.0, 100000.0, 7.2, 22e-9, 220000.0, 1500.0, 0.08, 2200.0, 0.92,
             32.0, 0.09, 0.004, 15500.0, 21000.0, 1.0 / 41.0 };
}

// 280 V, 100 kOhm plate, 1.5 kOhm cathode with 4.7 uF bypass, 1 uF into 1 MOhm, 68 kOhm source.
inline tube::StageSpec firstStageSpec()
{
    return { 280.0, 100e3, 1.5e3, 4.7e-6, 1e-6, 1e6, 68e3, 1.0 };
}

constexpr double kCircuitRate = 384000.0; // eight times 48 kHz

} // namespace kelm::test
