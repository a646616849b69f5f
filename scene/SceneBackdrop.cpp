#include "SceneBackdrop.h"

namespace ui
{
void inkBackground (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffe2c779));
    g.fillRect (-200.0f, -200.0f, 1600.0f, 660.0f);
}

juce::Image makeGrainTile()
{
    juce::Image tile (juce::Image::ARGB, grainTileSize, grainTileSize, true);
    const juce::Image::BitmapData data (tile, juce::Image::BitmapData::writeOnly);
    juce::Random rng (5);
    for (int y = 0; y < grainTileSize; ++y)
        for (int x = 0; x < grainTileSize; ++x)
            data.setPixelColour (x, y, juce::Colour ((juce::uint8) 0x5a, (juce::uint8) 0x50, (juce::uint8) 0x40, (juce::uint8) rng.nextInt (26)));
    return tile;
}
} // namespace ui
