#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The six pedals of the signal chain, in order, and the painter of the pedalboard backdrop.
namespace ui
{
struct PedalInfo
{
    const char* name;      // drawn on the enclosure; the footswitch title adds " on/off"
    const char* subtitle;  // second line on the enclosure
    int width;             // enclosure width in pedalboard units
    juce::Colour colour;   // enclosure colour
    const char* onParamId; // id of the pedal's on/off parameter
};

// In signal-chain order.
inline const std::array<PedalInfo, 6> kPedals {{
    // name            subtitle                     width  colour                   onParamId
    { "Riot",          "after Suhr Riot",           180,   juce::Colour (0xffd79aae), "riotOn" },
    { "Yellow Drive",  "after T-Rex Yellow Drive",  340,   juce::Colour (0xffefcf55), "ydOn" },
    { "Vizuv",         "after J. Rockett",          140,   juce::Colour (0xff8fc0b4), "vizuvOn" },
    { "Harm Trem",     "harmonic tremolo",          140,   juce::Colour (0xffb3c6a0), "tremOn" },
    { "Timeline",      "after Strymon Timeline",    290,   juce::Colour (0xff8ea6c3), "tlOn" },
    { "BlueSky",       "after Strymon BlueSky",     240,   juce::Colour (0xffa5c8e4), "bsOn" },
}};

// Pedalboard geometry in its face component's units.
inline constexpr int pedalboardWidth = 1434, pedalboardHeight = 150;
inline constexpr float pedalTop = 2.0f, pedalHeight = 146.0f;

// Left edge of pedal i: 12, then each next edge is the previous edge + width + 16.
float pedalLeft (int index);

// Paints the six pedal enclosures with names, subtitles and chain arrows; a pedal whose
// on/off parameter is off is drawn faded. Reads the parameters' raw values.
void paintPedalboard (juce::Graphics& g, juce::AudioProcessorValueTreeState& state);
} // namespace ui

using ui::kPedals;
