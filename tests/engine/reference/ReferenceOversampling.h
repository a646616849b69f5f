#pragma once

// Test-only reference: the straightforward implementation of the valve models, the two amp
// circuits and the engine as they were before the speed work, kept unchanged so that the
// optimised engine can be compared with it. Everything else comes from the live engine.

#include "Oversampling.h"

#include <cstdint>

namespace kelm::reference
{

// Four-times polyphase up-sampler: one host sample in, four sub-samples out in time order.
struct Upsampler
{
    double ring[64] = {};   // 32-entry history stored twice, so a run of 32 never wraps
    int32_t pos = 0;        // index of the newest entry (0..31)

    void clear();
    void process (double x, double* out);
};

// Four-times decimator: four sub-samples in (time order), one host sample out.
struct Decimator4x
{
    double ring[256] = {};  // 128-entry history stored twice
    int32_t pos = 0;        // index of the newest entry (0..127)

    void clear();
    double process (const double* sub);
};

} // namespace kelm::reference
