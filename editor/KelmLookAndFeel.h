#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// The editor's look: rotary knobs in three painted styles (chosen by the slider's "knobStyle"
// property: 0 cream chicken-head, 1 dark chicken-head, 2 knurled), a lever switch for
// toggles, flat combo boxes, a thin horizontal slider and the display fonts.
class KelmLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Font for labels, captions and control texts.
    static juce::Font labelFont (float size, bool bold);
    // Font for titles and faceplate lettering.
    static juce::Font scriptFont (float size);

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool buttonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;
};
} // namespace ui
