#pragma once

namespace kelm
{

// True in the "Kelm Marquett Stereo" build (left input feeds the HD15, right input the MT15),
// false in the mono-input "Kelm Marquett" build. Defined in BuildVariant.cpp, the one unit
// compiled per deliverable with KELM_TRUE_STEREO set.
extern const bool kTrueStereoBuild;

} // namespace kelm
