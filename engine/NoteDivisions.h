#pragma once

namespace kelm
{

// Quarter notes per note division, in the order of the division choice lists:
// 1/1, 1/2, 1/2 dotted, 1/2 triplet, 1/4, 1/4 dotted, 1/4 triplet, 1/8, 1/8 dotted,
// 1/8 triplet, 1/16, 1/16 dotted, 1/16 triplet, 1/32.
inline constexpr double kDivBeats[14] = { 4.0,   2.0,  3.0,       4.0 / 3.0, 1.0,   1.5,       2.0 / 3.0,
                                          0.5,   0.75, 1.0 / 3.0, 0.25,      0.375, 1.0 / 6.0, 0.125 };
inline constexpr int kNumDivisions = 14;

} // namespace kelm
