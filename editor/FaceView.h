#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
// A panel whose whole painting is a callback; without one it paints nothing, so what lies
// behind it shows through.
class FaceView : public juce::Component
{
public:
    FaceView() = default;
    ~FaceView() override = default;

    void paint (juce::Graphics& g) override
    {
        if (onPaint)
            onPaint (g);
    }

    std::function<void (juce::Graphics&)> onPaint;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FaceView)
};
} // namespace ui
