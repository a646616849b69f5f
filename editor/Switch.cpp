/*
 * Draws the lever switch and builds one bound to a parameter. makeSwitch creates the component,
 * adds its toggle button as a child and binds the button to the parameter. resized places the
 * button between two caption bands. paint reads the button's toggle state to decide which caption
 * to dim.
 */
#include "Switch.h"

#include "KelmLookAndFeel.h"

namespace ui
{
Switch::Switch (const juce::String& off, const juce::String& on, juce::Colour colour)
    : offText (off), onText (on), textColour (colour)
{
    button.setClickingTogglesState (true);
    // The captions show the state too: redraw them whenever the lever changes, whether by a
    // click or by the parameter (host automation, programs).
    button.onStateChange = [this] { repaint(); };
}

Switch::~Switch() = default;

void Switch::paint (juce::Graphics& g)
{
    // The band is capped at the height, so a switch shorter than one band still draws inside its
    // bounds.
    const int band = juce::jmin (getHeight(), captionBand());
    const bool on = button.getToggleState();
    // An alpha of 0x8c out of 0xff leaves the inactive caption at about 55 percent strength.
    const auto dim = (juce::uint8) 0x8c, full = (juce::uint8) 0xff;

    g.setFont (KelmLookAndFeel::labelFont (isSmall() ? 12.0f : 14.0f, true));
    g.setColour (textColour.withAlpha (on ? dim : full));
    g.drawFittedText (offText.toUpperCase(), 0, 0, getWidth(), band, juce::Justification::centred, 1, 0.6f);
    g.setColour (textColour.withAlpha (on ? full : dim));
    g.drawFittedText (onText.toUpperCase(), 0, getHeight() - band, getWidth(), band,
                      juce::Justification::centred, 1, 0.6f);
}

void Switch::resized()
{
    const int band = captionBand();
    // On a switch shorter than two bands the button gets zero height rather than a negative one.
    button.setBounds (0, band, juce::jmax (getWidth(), 0), juce::jmax (0, getHeight() - 2 * band));
}

std::unique_ptr<Switch> makeSwitch (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                                    const juce::String& offText, const juce::String& onText,
                                    juce::Colour textColour)
{
    auto* param = state.getParameter (id);
    jassert (param != nullptr);

    auto sw = std::make_unique<Switch> (offText, onText, textColour);
    sw->button.setTitle (offText + " / " + onText);
    sw->addAndMakeVisible (sw->button);
    // This is made after the button has become a child. The null undo manager means that toggles
    // are not recorded for undo.
    sw->attachment = std::make_unique<juce::ButtonParameterAttachment> (*param, sw->button, nullptr);
    return sw;
}
} // namespace ui
