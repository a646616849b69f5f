#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace ui
{
// A row of text buttons, one per option of a choice parameter. Each button carries its option
// index in the "choiceValue" property; a click sets the parameter to it as one host gesture.
// The buttons never light themselves: the owner lights the one matching the parameter.
class ChoiceGroup
{
public:
    juce::String paramId;
    juce::OwnedArray<juce::TextButton> buttons;

    // Option index of a button (its "choiceValue" property).
    static int choiceValueOf (const juce::Component& button);

    // The parameter's current option: its plain value rounded to the nearest integer.
    int currentChoice (juce::AudioProcessorValueTreeState& state) const;

    // Sets each button's toggle state, without notification, to whether its option equals
    // `choice`.
    void light (int choice);
};

// Makes a row for parameter `id` from (label, option index) pairs, buttons visible but not
// yet added to any parent.
std::unique_ptr<ChoiceGroup> makeChoiceGroup (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                                              std::initializer_list<std::pair<const char*, int>> options);
} // namespace ui
