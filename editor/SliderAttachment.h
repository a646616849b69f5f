#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// The framework's slider attachment, plus one guarantee: destroyed in the middle of a drag
// (the editor closing under the mouse), it ends the parameter's host gesture itself. The
// framework's attachment goes before its slider and never hears the drag end, which would
// leave the host's gesture open for good.
class SliderAttachment : private juce::Slider::Listener
{
public:
    SliderAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& id, juce::Slider& s)
        : slider (s), parameter (state.getParameter (id)), attachment (state, id, s)
    {
        slider.addListener (this);
    }

    ~SliderAttachment() override
    {
        slider.removeListener (this);
        if (dragOpen && parameter != nullptr)
            parameter->endChangeGesture();
    }

private:
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override { dragOpen = true; }
    void sliderDragEnded (juce::Slider*) override { dragOpen = false; }

    juce::Slider& slider;
    juce::RangedAudioParameter* parameter;
    juce::AudioProcessorValueTreeState::SliderAttachment attachment;
    bool dragOpen = false;

    JUCE_DECLARE_NON_COPYABLE (SliderAttachment)
};
} // namespace ui
