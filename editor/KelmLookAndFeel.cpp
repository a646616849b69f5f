/*
 * Draws the editor's widgets and chooses its fonts. Every font goes through labelFont or
 * scriptFont, which use Sade when sadeFont finds it and a named system family otherwise. Rotary
 * sliders draw fixed scale dots and then one of three knob faces, picked by the slider's
 * "knobStyle" property. The toggle button is drawn as a lever switch, and linear sliders as a
 * track with a round thumb.
 */
#include "KelmLookAndFeel.h"

#include "Fonts.h"
#include "Palette.h"

namespace ui
{
namespace
{
// A point at distance d and angle a (radians, 0 up, clockwise) from (cx, cy).
juce::Point<float> polar (float cx, float cy, float d, float a)
{
    // For example, a = pi/2 gives (cx + d, cy), straight right, and a = pi gives (cx, cy + d),
    // straight down.
    return { cx + d * std::sin (a), cy - d * std::cos (a) };
}

void fillCircle (juce::Graphics& g, float cx, float cy, float r)
{
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
}

void drawCircle (juce::Graphics& g, float cx, float cy, float r, float thickness)
{
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, thickness);
}

void drawKnurledKnob (juce::Graphics& g, float cx, float cy, float r, float angle)
{
    // The body is drawn at 0.92 of r, after a half-black shadow offset by (2, 5).
    const float r2 = 0.92f * r;

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    fillCircle (g, cx + 2.0f, cy + 5.0f, r2);
    g.setColour (juce::Colour (0xff050506));
    fillCircle (g, cx, cy, r2);

    g.setColour (juce::Colour (0xff2c2c30));
    // Draws 36 ridges, one every 10 degrees, each a short radial line on the outer 14% of the
    // body.
    for (int i = 0; i < 36; ++i)
    {
        const float b = (float) i * 6.2831855f / 36.0f;
        g.drawLine ({ polar (cx, cy, 0.86f * r2, b), polar (cx, cy, r2, b) }, 1.2f);
    }

    // The raised cap covers 0.8 of the body, shaded from top to bottom, with a faint white rim.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2e2e32), cx, cy - r2,
                                             juce::Colour (0xff0c0c0e), cx, cy + r2, false));
    fillCircle (g, cx, cy, 0.8f * r2);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
    drawCircle (g, cx, cy, 0.8f * r2, 1.0f);

    g.setColour (juce::Colour (0xfff4f4f0));
    // The pointer runs from 0.25 to 0.95 of the body radius and is never thinner than 2 px.
    g.drawLine ({ polar (cx, cy, 0.25f * r2, angle), polar (cx, cy, 0.95f * r2, angle) },
                juce::jmax (0.11f * r2, 2.0f));
}

// Chicken-head knob: a round head with a tapering nose, drawn in knob coordinates (origin at
// the centre, pointer along negative y) and turned into place.
void drawChickenHeadKnob (juce::Graphics& g, float cx, float cy, float r, float angle, bool dark)
{
    // The shape is designed on a 24-unit radius, and u scales it to r. The nose tip at -27u
    // therefore lies 1.125 r from the centre.
    const float u = r / 24.0f;
    // Rotating about the origin and then translating maps knob coordinates to the screen; the
    // paths, the gloss, the pointer and the hub all go through this transform.
    const auto t = juce::AffineTransform::rotation (angle).translated (cx, cy);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    fillCircle (g, cx + 2.0f, cy + 5.0f, r);

    // Only the light knob gets a base disc and a highlight arc from -1.9 to -0.6 radians; the dark
    // knob shows just its shadow behind the body.
    if (! dark)
    {
        g.setColour (juce::Colour (0xff2e3240));
        fillCircle (g, cx, cy, r);
        g.setColour (juce::Colour (0xcc1c1f29));
        drawCircle (g, cx, cy, r, 1.4f);

        juce::Path arc;
        arc.addCentredArc (cx, cy, 0.8f * r, 0.8f * r, 0.0f, -1.9f, -0.6f, true);
        g.setColour (juce::Colour (0xff6c7590));
        g.strokePath (arc, juce::PathStrokeType (0.14f * r, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
    }

    juce::Path body;
    body.startNewSubPath (0.0f, -27.0f * u);
    body.cubicTo (5.0f * u, -27.0f * u, 6.5f * u, -16.0f * u, 7.0f * u, -10.0f * u);
    body.cubicTo (12.0f * u, -7.0f * u, 14.0f * u, -3.0f * u, 14.0f * u, u);
    body.cubicTo (14.0f * u, 9.0f * u, 7.0f * u, 14.0f * u, 0.0f, 14.0f * u);
    body.cubicTo (-7.0f * u, 14.0f * u, -14.0f * u, 9.0f * u, -14.0f * u, u);
    body.cubicTo (-14.0f * u, -3.0f * u, -12.0f * u, -7.0f * u, -7.0f * u, -10.0f * u);
    body.cubicTo (-6.5f * u, -16.0f * u, -5.0f * u, -27.0f * u, 0.0f, -27.0f * u);
    body.closeSubPath();
    body.applyTransform (t);

    // The shade is a crescent on the head's positive-x side, filled over the body in a second
    // tone.
    juce::Path shade;
    shade.startNewSubPath (7.0f * u, -8.0f * u);
    shade.cubicTo (12.0f * u, -5.0f * u, 13.0f * u, 0.0f, 11.0f * u, 5.0f * u);
    shade.cubicTo (9.0f * u, 9.0f * u, 5.0f * u, 11.0f * u, u, 11.0f * u);
    shade.cubicTo (6.0f * u, 7.0f * u, 8.0f * u, 0.0f, 7.0f * u, -8.0f * u);
    shade.closeSubPath();
    shade.applyTransform (t);

    const juce::Colour outline (0xff1a0f0a);

    g.setColour (juce::Colour (dark ? 0xff161618 : 0xfff6ecd3));
    g.fillPath (body);
    g.setColour (juce::Colour (dark ? 0xff2c2c30 : 0xffd6c095));
    g.fillPath (shade);
    g.setColour (outline);
    g.strokePath (body, juce::PathStrokeType (2.0f * u + 0.6f, juce::PathStrokeType::mitered,
                                              juce::PathStrokeType::butt));

    const auto gloss = juce::Point<float> (-5.0f * u, -4.0f * u).transformedBy (t);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (dark ? 0x59 : 0xe6)));
    g.fillEllipse (gloss.x - 3.5f * u, gloss.y - 2.25f * u, 7.0f * u, 4.5f * u);

    g.setColour (juce::Colour (dark ? 0xffeeeeea : 0xffd0452f));
    // The pointer stroke runs along the nose from -24u to -12u and is 3u wide.
    g.drawLine ({ juce::Point<float> (0.0f, -24.0f * u).transformedBy (t),
                  juce::Point<float> (0.0f, -12.0f * u).transformedBy (t) }, 3.0f * u);

    const auto hub = juce::Point<float> (0.0f, u).transformedBy (t);
    g.setColour (juce::Colour (dark ? 0xff222225 : 0xffefe1c0));
    fillCircle (g, hub.x, hub.y, 5.5f * u);
    g.setColour (outline);
    drawCircle (g, hub.x, hub.y, 5.5f * u, 1.4f * u);
}
} // namespace

juce::Font KelmLookAndFeel::labelFont (float size, bool bold)
{
    // Sade is set 12% larger, so size 14 asks for 15.68. Bold is passed on, but the embedded face
    // takes no style.
    if (auto font = sadeFont (size * 1.12f, bold))
        return *font;
    // The fallback is a named system family at 1.02 times the size.
    return juce::Font ("Hiragino Maru Gothic ProN", size * 1.02f, bold ? juce::Font::bold : juce::Font::plain);
}

juce::Font KelmLookAndFeel::scriptFont (float size)
{
    if (auto font = sadeFont (size, true))
        return *font;
    // The fallback is another named family, always bold, at 0.9 times the size.
    return juce::Font ("Hiragino Mincho ProN", size * 0.9f, juce::Font::bold);
}

juce::Font KelmLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The size is 0.55 of the button height, capped at 16: a 22 px button gets 12.1 and a 30 px
    // button gets 16, before labelFont scales it.
    return labelFont (juce::jmin ((float) buttonHeight * 0.55f, 16.0f), false);
}

void KelmLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const float w = (float) button.getWidth();
    const float h = (float) button.getHeight();
    // k scales the switch with height from a 68 px design, clamped to 1..1.6. The 142 px switch in
    // the widget bench works out to 2.09, so it gets 1.6.
    const float k = juce::jlimit (1.0f, 1.6f, h / 68.0f);
    const float px = w / 2.0f - 9.0f * k;
    // px and py centre the 18k x 36k body; the shadow plate behind it is 4k larger on every side.
    const float py = h / 2.0f - 18.0f * k;
    const juce::Colour outline (0xff1a0f0a);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x40));
    g.fillRoundedRectangle (px - 4.0f * k, py - 4.0f * k, 26.0f * k, 44.0f * k, 12.0f * k);

    g.setColour (juce::Colour (0xffd8d2c4));
    g.fillRoundedRectangle (px, py, 18.0f * k, 36.0f * k, 9.0f * k);
    g.setColour (outline);
    g.drawRoundedRectangle (px, py, 18.0f * k, 36.0f * k, 9.0f * k, 2.0f);

    // The lever points at the active caption: down when on, up when off.
    const float leverW = 13.0f * k, leverH = 19.0f * k;
    const float lx = w / 2.0f - leverW / 2.0f;
    // The lever's centre sits 25k (on) or 11k (off) below the top of the body.
    const float ly = py + (button.getToggleState() ? 25.0f : 11.0f) * k - leverH / 2.0f;

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    // Draws the shadow 3 px below the lever, then the lever itself, then a 5k-wide strip along its
    // right side.
    g.fillRoundedRectangle (lx, ly + 3.0f, leverW, leverH, 6.0f * k);
    g.setColour (juce::Colour (0xfffffaf0));
    g.fillRoundedRectangle (lx, ly, leverW, leverH, 6.0f * k);
    g.setColour (juce::Colour (0xffb9ae98));
    g.fillRoundedRectangle (lx + 8.0f * k, ly, 5.0f * k, leverH, 3.0f * k);
    g.setColour (outline);
    g.drawRoundedRectangle (lx, ly, leverW, leverH, 6.0f * k, 2.0f);

    if (highlighted)
    {
        g.setColour (palette::brassLight.withAlpha ((juce::uint8) 0x99));
        g.drawRoundedRectangle (px - 6.0f * k, py - 6.0f * k, 30.0f * k, 48.0f * k, 13.0f * k, 1.5f);
    }
}

juce::Font KelmLookAndFeel::getPopupMenuFont()
{
    return labelFont (15.0f, false);
}

void KelmLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                    juce::ComboBox& box)
{
    // Insetting by half a pixel puts the 1 px outline on pixel centres; jmax keeps the size from
    // going negative for tiny boxes.
    const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0));

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (r, 6.0f, 1.0f);

    const float w = (float) width, cy = (float) height / 2.0f;
    juce::Path arrow;
    // The arrow is a downward triangle 10 px wide, its tip 16 px from the right edge.
    arrow.addTriangle (w - 21.0f, cy - 3.0f, w - 11.0f, cy - 3.0f, w - 16.0f, cy + 3.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (arrow);
}

juce::Font KelmLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return labelFont (14.0f, false);
}

juce::Font KelmLookAndFeel::getLabelFont (juce::Label&)
{
    return labelFont (14.0f, false);
}

void KelmLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    const float fx = (float) x;
    const float cy = (float) y + (float) height / 2.0f;

    g.setColour (site::ink.withAlpha ((juce::uint8) 0x4c));
    // The full-width track is drawn faint first, then the part from x to the thumb is drawn over
    // it.
    g.fillRoundedRectangle (fx, cy - 2.0f, (float) width, 4.0f, 2.0f);
    g.setColour (site::walnut);
    g.fillRoundedRectangle (fx, cy - 2.0f, sliderPos - fx, 4.0f, 2.0f);

    g.setColour (site::lamp);
    fillCircle (g, sliderPos, cy, 8.0f);
    g.setColour (site::ink.withAlpha ((juce::uint8) 0xcc));
    drawCircle (g, sliderPos, cy, 8.0f, 1.0f);
}

void KelmLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle,
                                        float rotaryEndAngle, juce::Slider& slider)
{
    // A 2 px margin is left on each side, and D, the smaller side, sizes everything so the knob
    // stays round. For example, 100 x 100 gives D = 96, dots on a 42.24 px radius and a knob
    // radius of 34.08 px.
    const float W = (float) juce::jmax (width - 4, 0);
    const float H = (float) juce::jmax (height - 4, 0);
    const float D = juce::jmin (W, H);
    const float cx = (float) x + 2.0f + W / 2.0f;
    const float cy = (float) y + 2.0f + H / 2.0f;

    // Scale dots: fixed, eleven from start to end, the first, middle and last larger.
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId).withAlpha ((juce::uint8) 0xd9));
    for (int i = 0; i <= 10; ++i)
    {
        const float a = rotaryStartAngle + (rotaryEndAngle - rotaryStartAngle) * (float) i / 10.0f;
        const auto p = polar (cx, cy, 0.44f * D, a);
        fillCircle (g, p.x, p.y, (i % 5 == 0 ? 0.048f : 0.03f) * D);
    }

    // A missing property counts as 0; any value other than 1 or 2 draws the light chicken-head.
    const int style = (int) slider.getProperties().getWithDefault ("knobStyle", 0);
    const float r = 0.355f * D;
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    if (style == 2)
        drawKnurledKnob (g, cx, cy, r, angle);
    else
        drawChickenHeadKnob (g, cx, cy, r, angle, style == 1);
}
} // namespace ui
