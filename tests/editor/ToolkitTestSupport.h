#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Small helpers for the widget tests: synthetic mouse events and a gesture counter.
namespace kelm::test::toolkit
{
// A mouse event at `pos` on `target`, as if pressed at `downPos`.
inline juce::MouseEvent mouseAt (juce::Component& target, juce::Point<float> pos, juce::ModifierKeys mods = {},
                                 std::optional<juce::Point<float>> downPos = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos,
                             mods.withFlags (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &target, &target, now, downPos.value_or (pos), now, clicks, false);
}

// A press and release at the component's centre.
inline void clickOn (juce::Component& target, juce::ModifierKeys mods = {})
{
    const auto c = target.getLocalBounds().toFloat().getCentre();
    target.mouseDown (mouseAt (target, c, mods));
    target.mouseUp (mouseAt (target, c, mods));
}

// Counts begin and end gestures and value changes of one parameter.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
    ~GestureCounter() override { param.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& param;
    int begins = 0, ends = 0, changes = 0;
};
} // namespace kelm::test::toolkit
