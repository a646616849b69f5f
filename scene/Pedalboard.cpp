/*
 * Paints the pedalboard by walking kPedals in table order. Each pedal gets a hand-drawn enclosure
 * with a drop shadow, a body colour that depends on its on/off parameter, seeded mottling, an
 * outline, its name and subtitle, and an arrow to the next pedal. Every pedal's left edge comes
 * from pedalLeft, so the painted layout follows the table widths. Outlines and mottling use fixed
 * per-pedal seeds, so each repaint draws the same shapes.
 */
#include "Pedalboard.h"

#include "KelmLookAndFeel.h"
#include "Palette.h"
#include "Textures.h"

namespace ui
{
namespace
{
bool isOn (juce::AudioProcessorValueTreeState& state, const char* paramId)
{
    const auto* value = state.getRawParameterValue (paramId);
    // A missing parameter reads as off, and so does any raw value of 0.5 or less.
    return value != nullptr && value->load() > 0.5f;
}

// Body colour: the pedal colour lightened toward paper; a switched-off pedal is also washed
// out and lightened further.
juce::Colour bodyColour (juce::Colour colour, bool on)
{
    auto c = colour.interpolatedWith (pal2::paper, 0.3f);
    if (! on)
        c = c.withMultipliedSaturation (0.45f).interpolatedWith (pal2::paper, 0.2f);
    return c;
}

// Six darker, soft blobs inside the outline, always in the same places for the same pedal.
void paintMottling (juce::Graphics& g, const juce::Path& outline, float x, float w, juce::Colour body, int seed)
{
    // Scales each channel to 80% and truncates toward zero: 200 becomes 160, 101 becomes 80.
    const auto darker = [] (juce::uint8 v) { return (juce::uint8) ((float) v * 0.8f); };
    const auto shade = juce::Colour (darker (body.getRed()), darker (body.getGreen()), darker (body.getBlue()),
                                     (juce::uint8) 0x2e);
    // Seeded per pedal, so blob positions and sizes repeat on every paint.
    juce::Random rng (seed);
    for (int blob = 0; blob < 6; ++blob)
    {
        const float bx = x + rng.nextFloat() * w;
        const float by = pedalTop + pedalHeight * rng.nextFloat();
        // Radius is 20..60 units. The centre can lie anywhere in the pedal's box, so a blob can
        // reach past the outline and gets clipped.
        const float rr = 20.0f + 40.0f * rng.nextFloat();

        // Restores the clip and fill after each blob. Without this the clip would stay reduced to
        // the outline, and the chain arrow drawn outside the enclosure would vanish.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (outline);
        g.setGradientFill (juce::ColourGradient (shade, bx, by, body.withAlpha ((juce::uint8) 0), bx + rr, by, true));
        g.fillEllipse (bx - rr, by - rr, 2.0f * rr, 2.0f * rr);
    }
}
} // namespace

float pedalLeft (int index)
{
    float x = 12.0f;
    for (int i = 0; i < index; ++i)
        x += (float) kPedals[(size_t) i].width + 16.0f;
    return x;
}

void paintPedalboard (juce::Graphics& g, juce::AudioProcessorValueTreeState& state)
{
    for (int i = 0; i < (int) kPedals.size(); ++i)
    {
        const auto& pedal = kPedals[(size_t) i];
        const float x = pedalLeft (i), w = (float) pedal.width;
        const bool on = isOn (state, pedal.onParamId);

        const auto outline = paint::wobbly ({ x, pedalTop, w, pedalHeight }, 14.0f, 2.5f, 40 + i);
        g.setColour (pal2::uiInk.withAlpha ((juce::uint8) 0x1f));
        // The shadow is the same outline shifted 2 right and 5 down. It is painted before the
        // body, so only its offset part shows.
        g.fillPath (outline, juce::AffineTransform::translation (2.0f, 5.0f));

        const auto body = bodyColour (pedal.colour, on);
        g.setColour (body);
        g.fillPath (outline);
        paintMottling (g, outline, x, w, body, 70 + i);

        g.setColour (pal2::pedalInk.withAlpha ((juce::uint8) 0x99));
        g.strokePath (outline, juce::PathStrokeType (1.3f));

        const int textX = juce::roundToInt (x + 8.0f);
        // Clamped at zero so that a pedal narrower than 16 units gets an empty text box instead of
        // a negative width.
        const int textW = juce::roundToInt (juce::jmax (w - 16.0f, 0.0f));
        g.setColour (pal2::pedalInk);
        g.setFont (KelmLookAndFeel::scriptFont (17.0f));
        g.drawText (pedal.name, textX, 6, textW, 24, juce::Justification::centredLeft, true);
        g.setFont (KelmLookAndFeel::labelFont (10.0f, false));
        g.drawText (pedal.subtitle, textX, 28, textW, 14, juce::Justification::centredLeft, true);

        // The last pedal gets no arrow. The arrow box starts 1 unit past the right edge and, at 14
        // wide, fits inside the 16-unit gap.
        if (i + 1 < (int) kPedals.size())
        {
            g.setColour (juce::Colour (0xff1d1d1f));
            g.setFont (KelmLookAndFeel::labelFont (16.0f, true));
            g.drawText (">", (int) (x + w) + 1, 65, 14, 20, juce::Justification::centred, false);
        }
    }
}
} // namespace ui
