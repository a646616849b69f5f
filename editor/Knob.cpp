/*
 * Builds the captioned rotary dial: the slider fills the area above a caption band, and paint
 * writes the upper-cased caption into that band. makeKnob configures the slider, binds it to a
 * parameter through a SliderAttachment and sets its reset value, so a usable knob comes from
 * makeKnob.
 */
#include "Knob.h"

#include "KelmLookAndFeel.h"

namespace ui
{
Knob::Knob (const juce::String& captionText, juce::Colour colour)
    : caption (captionText), captionColour (colour)
{
}

Knob::~Knob() = default;

void Knob::paint (juce::Graphics& g)
{
    // The band never exceeds the component's height; a knob 80 wide and 60 tall is small, so its
    // caption fills y 42 to 60.
    const int band = juce::jmin (getHeight(), captionBand());
    g.setColour (captionColour);
    g.setFont (KelmLookAndFeel::labelFont (isSmall() ? 13.0f : 16.0f, true));
    g.drawFittedText (caption.toUpperCase(), 0, getHeight() - band, getWidth(), band,
                      juce::Justification::centred, 1, 0.8f);
}

void Knob::resized()
{
    // jmax keeps the slider height at zero when the knob is shorter than its caption band.
    slider.setBounds (0, 0, getWidth(), juce::jmax (0, getHeight() - captionBand()));
}

std::unique_ptr<Knob> makeKnob (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                                const juce::String& caption, juce::Colour captionColour)
{
    auto* param = state.getParameter (id);
    jassert (param != nullptr);

    auto knob = std::make_unique<Knob> (caption, captionColour);
    auto& s = knob->slider;
    s.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // A 270-degree sweep from 1.25 pi to 2.75 pi that stops at both ends instead of wrapping.
    s.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    s.setColour (juce::Slider::rotarySliderOutlineColourId, captionColour);
    s.setPopupDisplayEnabled (true, true, nullptr, 2000);
    // A 220-pixel vertical drag covers the full range; holding Shift swaps to velocity-sensitive
    // dragging.
    s.setMouseDragSensitivity (220);
    s.setScrollWheelEnabled (false);
    s.setVelocityModeParameters (1.0, 1, 0.0, true, juce::ModifierKeys::shiftModifier);
    knob->addAndMakeVisible (s);

    // The value bubble shows the parameter's own text, as the host shows it: the attachment
    // supplies the number, the parameter's unit follows it ("-90.0 dB", "380 ms").
    knob->attachment = std::make_unique<SliderAttachment> (state, id, s);
    if (const auto unit = param->getLabel(); unit.isNotEmpty())
        s.setTextValueSuffix (" " + unit);

    // The default is stored normalised; it is clamped to 0..1 and converted back because the
    // slider works in the parameter's own range.
    const auto defaultValue = param->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, param->getDefaultValue()));
    s.setDoubleClickReturnValue (true, (double) defaultValue, juce::ModifierKeys::altModifier);
    s.setTitle (caption);
    knob->setComponentID (id);
    return knob;
}
} // namespace ui
