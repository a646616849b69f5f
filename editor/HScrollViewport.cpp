/*
 * Sends each wheel event either to Viewport scrolling or to Component's default handling, which
 * passes it up to the parent.
 */
#include "HScrollViewport.h"

namespace ui
{
HScrollViewport::~HScrollViewport() = default;

void HScrollViewport::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (std::abs (wheel.deltaX) > std::abs (wheel.deltaY) || e.mods.isShiftDown())
        juce::Viewport::mouseWheelMove (e, wheel);
    else
        juce::Component::mouseWheelMove (e, wheel);
}
} // namespace ui
