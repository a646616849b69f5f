/*
 * Builds and drives a row of option buttons bound to one choice parameter. makeChoiceGroup tags
 * each button with its option index and gives it a click handler that writes that index. The owner
 * reads currentChoice and passes it to light to show the match.
 */
#include "ChoiceGroup.h"

#include "Palette.h"

namespace ui
{
int ChoiceGroup::choiceValueOf (const juce::Component& button)
{
    // The value -1 marks a button without the property; makeChoiceGroup never makes such a button.
    return (int) button.getProperties().getWithDefault ("choiceValue", -1);
}

int ChoiceGroup::currentChoice (juce::AudioProcessorValueTreeState& state) const
{
    // The raw value is the plain option index, so 1.9999 rounds to 2; when the id names no
    // parameter the result is -1.
    if (const auto* value = state.getRawParameterValue (paramId))
        return (int) std::round (value->load());
    return -1;
}

void ChoiceGroup::light (int choice)
{
    for (auto* b : buttons)
        b->setToggleState (choiceValueOf (*b) == choice, juce::dontSendNotification);
}

std::unique_ptr<ChoiceGroup> makeChoiceGroup (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                                              std::initializer_list<std::pair<const char*, int>> options)
{
    auto group = std::make_unique<ChoiceGroup>();
    group->paramId = id;

    for (const auto& [label, index] : options)
    {
        auto* b = group->buttons.add (new juce::TextButton (label));
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0x66fffaf0));
        b->setColour (juce::TextButton::buttonOnColourId, pal2::indigo);
        b->setColour (juce::TextButton::textColourOffId, pal2::pedalInk);
        b->setColour (juce::TextButton::textColourOnId, juce::Colour (0xfffff4d8));
        b->getProperties().set ("choiceValue", index);

        // The state is captured by reference, so it must outlive the buttons; the index is
        // converted to the parameter's 0-to-1 range before it is sent.
        b->onClick = [&state, id, choice = index]
        {
            if (auto* param = state.getParameter (id))
            {
                param->beginChangeGesture();
                param->setValueNotifyingHost (param->convertTo0to1 ((float) choice));
                param->endChangeGesture();
            }
        };
        b->setVisible (true);
    }
    return group;
}
} // namespace ui
