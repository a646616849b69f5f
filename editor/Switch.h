#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ui
{
// A lever toggle between an off caption above and an on caption below; the active caption is
// drawn at full strength, the other dimmed. Switches under 121 pixels high use the small
// captions (bands 16, font 12), others the large ones (bands 20, font 14).
class Switch : public juce::Component
{
public:
    Switch (const juce::String& offText, const juce::String& onText, juce::Colour textColour);
    ~Switch() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isSmall() const { return getHeight() < 121; }
    int captionBand() const { return isSmall() ? 16 : 20; }

    juce::ToggleButton button;
    juce::String offText;
    juce::String onText;
    juce::Colour textColour;
    // Last member: destroyed first, so it never outlives the button it binds.
    std::unique_ptr<juce::ButtonParameterAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Switch)
};

// Makes a switch bound to parameter `id` (which must exist), with its accessible title.
std::unique_ptr<Switch> makeSwitch (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                                    const juce::String& offText, const juce::String& onText,
                                    juce::Colour textColour);
} // namespace ui
