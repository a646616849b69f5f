#include "Pedalboard.h"

#include "Palette.h"
#include "Textures.h"

namespace ui
{
float pedalLeft (int index)
{
    float x = 12.0f;
    for (int i = 0; i < index; ++i)
        x += (float) kPedals[(size_t) i].width + 16.0f;
    return x;
}

void paintPedalboard (juce::Graphics& g, juce::AudioProcessorValueTreeState& state)
{
    juce::ignoreUnused (g, state);
}
} // namespace ui
