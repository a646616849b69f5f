#pragma once

#include <cstdint>

namespace kelm
{

// Modified Bessel function I0 by its power series (40 terms), used for the Kaiser windows.
double kaiserI0 (double x);

// The 128-tap low-pass prototype of the four-times rate change (cut-off 0.432 of the host rate,
// Kaiser window beta 7, unity gain at DC). Built once on first use; never changes afterwards.
const double* firCoeffs();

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

} // namespace kelm
