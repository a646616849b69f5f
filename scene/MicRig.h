#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
// Draws the microphone of one cabinet on its boom stand, with the stand's cable running off
// to the right along the floor, in the amp's group units (floor at y 396..398).
//   x:        the microphone's centre line at position 0
//   position: the amp's microphone position, 0..1; the rig moves right by position * travel
//   kind:     0 SM57, 1 Ribbon, 3 Mix (three rigs 30 units apart); anything else a TLM 103
void micRig (juce::Graphics& g, float x, float position, int kind, float travel);
} // namespace ui
