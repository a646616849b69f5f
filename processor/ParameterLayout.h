#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kelm
{

// Number of automatable parameters the layout creates.
inline constexpr int kNumParameters = 91;

// Version hint of every parameter identifier.
inline constexpr int kParameterVersion = 1;

// Display text of the "Both Amps" offset knobs: two decimals, "+" above 0.004.
juce::String offsetText (float value, int maximumLength);

} // namespace kelm
