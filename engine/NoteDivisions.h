#pragma once

namespace kelm
{
// Beats (quarter notes) per note division, in the order of the division choice list:
// 1/1, 1/2, 1/2., 1/2T, 1/4, 1/4., 1/4T, 1/8, 1/8., 1/8T, 1/16, 1/16., 1/16T, 1/32.
inline constexpr int kNumDivisions = 14;
inline constexpr double kDivBeats[kNumDivisions] = {
    4.0, 2.0, 3.0, 4.0 / 3.0, 1.0, 1.5, 2.0 / 3.0, 0.5, 0.75, 1.0 / 3.0, 0.25, 0.375, 1.0 / 6.0, 0.125
};
} // namespace kelm
