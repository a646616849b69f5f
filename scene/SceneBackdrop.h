#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ui
{
// Paints the studio room (wall, washes, painting, panels, window, lamp, shelf, sill, floor
// and rug) in scene units: 1200 wide, visible from y = -110 to 460, floor at y = 398. The
// caller sets the scene transform on `g`. Every call paints the same room.
void inkBackground (juce::Graphics& g);

// Side of the square paper-grain tile.
inline constexpr int grainTileSize = 256;

// A new 256 x 256 ARGB tile of warm grey grain, alpha 0..25 per pixel, always the same.
juce::Image makeGrainTile();
} // namespace ui
