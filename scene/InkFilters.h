#pragma once

#include <juce_graphics/juce_graphics.h>

// Whole-image filters that give the studio scene its ink-and-paper look. Pixels are read
// unpremultiplied and written back premultiplied, exactly as juce::Image::BitmapData's
// getPixelColour / setPixelColour do.
namespace ui
{
// Takes a tenth of the colour out of every painted pixel (in place).
void desaturate (juce::Image& image);

// Pulls every painted pixel toward paper colour by `amount` (0..1), keeping its alpha.
void liftToPaper (juce::Image& image, float amount);

// A new image of the source's size holding faint, slightly uneven pencil strokes along the
// luminance edges of the source that are stronger than `threshold`.
juce::Image pencilLines (const juce::Image& source, float strength, float threshold);
} // namespace ui
