#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// A viewport that scrolls sideways on mostly-sideways wheel movement (or any wheel movement
// with Shift held) and hands ordinary vertical wheel movement on to its ancestors.
class HScrollViewport : public juce::Viewport
{
public:
    HScrollViewport() = default;
    ~HScrollViewport() override;

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HScrollViewport)
};
} // namespace ui
