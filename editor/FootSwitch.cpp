/*
 * Paints the stomp button from its size alone. The LED is centred 5 px below the top edge, and a
 * 22 px cap is centred 12 px above the bottom.
 */
#include "FootSwitch.h"

#include "Palette.h"

namespace ui
{
FootSwitch::FootSwitch (const juce::String& name) : juce::Button (name) {}

FootSwitch::~FootSwitch() = default;

void FootSwitch::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float lx = w / 2.0f, ly = 5.0f;

    // When the switch is on, a translucent 19 px halo is drawn first, and the 9 px LED goes on top
    // of it.
    if (getToggleState())
    {
        g.setColour (juce::Colour (0x66ff6a4a));
        g.fillEllipse (lx - 9.5f, ly - 9.5f, 19.0f, 19.0f);
        g.setColour (juce::Colour (0xffff4a2a));
    }
    else
    {
        g.setColour (juce::Colour (0xff5a1a14));
    }
    g.fillEllipse (lx - 4.5f, ly - 4.5f, 9.0f, 9.0f);
    g.setColour (pal2::pedalInk);
    g.drawEllipse (lx - 4.5f, ly - 4.5f, 9.0f, 9.0f, 1.5f);

    const float cx = w / 2.0f, cy = h - 12.0f;
    // A radial gradient runs from white above-left of the cap centre to grey below-right of it.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, w / 2.0f - 5.0f, h - 18.0f,
                                             juce::Colour (0xff8d877a), w / 2.0f + 11.0f, h - 1.0f, true));
    g.fillEllipse (cx - 11.0f, cy - 11.0f, 22.0f, 22.0f);
    g.setColour (pal2::pedalInk);
    g.drawEllipse (cx - 11.0f, cy - 11.0f, 22.0f, 22.0f, highlighted ? 3.0f : 2.0f);
}
} // namespace ui
