#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Headless rendering for tests and benchmarks: components are painted with JUCE's software
// renderer into an ARGB image, which tests sample and which is written as a PNG into the
// build folder's "renders" directory for a person to look at.
namespace kelm::test
{
// Paints the component and its children at its current size, scaled by `scale`.
juce::Image renderComponent (juce::Component& component, float scale = 1.0f);

// Runs a painting function on a blank (transparent) image of the given size.
juce::Image renderWith (int width, int height, const std::function<void (juce::Graphics&)>& paint);

// The folder the PNGs go to (created on first use).
juce::File renderDirectory();

// Writes the image as <name>.png into the render folder and returns the file.
juce::File writePng (const juce::Image& image, const juce::String& name);

// True when both images have the same size and identical pixels.
bool samePixels (const juce::Image& a, const juce::Image& b);

// Number of pixels that differ between two images of the same size (-1 if sizes differ).
int countDifferentPixels (const juce::Image& a, const juce::Image& b);

// Number of pixels in the rectangle whose colour differs from `background` by more than
// `tolerance` in any channel (alpha included): "ink" on a known ground.
int countInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, int tolerance = 24);
} // namespace kelm::test
