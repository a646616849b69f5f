#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's named colours and the amp-head body rectangles, shared by the editor's
// controls and painting and by the scene and faceplate painters. Constant for the life of
// the process, so any thread may read them.

namespace palette
{
inline const juce::Colour brassLight { 0xffe6cc8a }; // highlight ring of a hovered toggle
inline const juce::Colour plateInk   { 0xff2a1a0c }; // VU-meter scale; Zodadozi 15 plate ink
} // namespace palette

// Page colours of the paper-and-wood look.
namespace site
{
inline const juce::Colour plaster { 0xfff3ede2 };
inline const juce::Colour maple   { 0xffeae1d1 };
inline const juce::Colour ink     { 0xff231c15 };
inline const juce::Colour muted   { 0xff6a5d4e };
inline const juce::Colour walnut  { 0xff7a4e26 };
inline const juce::Colour lamp    { 0xffa8741c };
inline const juce::Colour sun     { 0xffe2b84a };
} // namespace site

// User-interface colours: each has the value of a page colour but is a constant of its own.
// "indigo" and "vermilion" keep their names, though they are the walnut brown and lamp amber.
namespace pal2
{
inline const juce::Colour uiInk     { 0xff231c15 };
inline const juce::Colour uiDim     { 0xff6a5d4e };
inline const juce::Colour gold      { 0xffe2b84a };
inline const juce::Colour pedalInk  { 0xff231c15 };
inline const juce::Colour paper     { 0xfff3ede2 };
inline const juce::Colour indigo    { 0xff7a4e26 };
inline const juce::Colour vermilion { 0xffa8741c };
} // namespace pal2

// Outline colour of the drawn scene objects and microphones (translucent, about 70 %).
inline const juce::Colour sceneInk { 0xb32b1d3a };

// The amp-head bodies inside their faceplate components, in faceplate units.
inline const juce::Rectangle<float> kHdBody { 12.0f, 2.0f, 1076.0f, 160.0f };
inline const juce::Rectangle<float> kMtBody { 12.0f, 2.0f, 1076.0f, 160.0f };
