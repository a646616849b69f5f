#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "SliderAttachment.h"

#include <memory>

namespace ui
{
// A rotary dial with its caption (drawn upper-cased) underneath. Knobs under 91 pixels wide
// use the small caption (band 18, font 13), others the large one (band 22, font 16).
class Knob : public juce::Component
{
public:
    Knob (const juce::String& caption, juce::Colour captionColour);
    ~Knob() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isSmall() const { return getWidth() < 91; }
    int captionBand() const { return isSmall() ? 18 : 22; }

    juce::Slider slider;
    juce::String caption;
    juce::Colour captionColour;
    // Last member: destroyed first, so it never outlives the slider it binds; it ends a
    // host gesture left open by a drag cut short.
    std::unique_ptr<SliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

// Makes a knob bound to parameter `id`: configured dial, attachment, double-click (or Alt-click)
// reset to the parameter's default, accessible title and component id. The parameter must exist.
std::unique_ptr<Knob> makeKnob (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                                const juce::String& caption, juce::Colour captionColour);
} // namespace ui
