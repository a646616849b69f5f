// The painted amp faceplates: the tolex head with its inset panel, the pilot jewel, the
// photo cameo and the two plates' lettering. The knobs and switches lie over the plates as
// child components, so these painters draw only the background.

#include "MainView.h"

#include "KelmLookAndFeel.h"
#include "Palette.h"
#include "Textures.h"

#include <cmath>

namespace
{
const juce::Colour kOutline { 0xb32b2b33 };
const juce::Colour kCameoInk { 0xff1a0f0a };
const juce::Colour kTailRed { 0xffc0201a };

// Ink of the plates' description lines, at the same translucency on both plates.
constexpr juce::uint8 kDescriptionAlpha = 0xd9;

// Draws the image stretched to fill the area, at the alpha of the current colour.
void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area)
{
    if (! image.isValid())
        return;
    // Scaling first and translating second maps the image's corners onto the area's corners: a 200
    // by 100 image in a 400 by 50 area at (10, 20) is scaled by 2 and 0.5, then shifted so its
    // origin lands on (10, 20).
    g.drawImageTransformed (image, juce::AffineTransform::scale (area.getWidth() / (float) image.getWidth(),
                                                                 area.getHeight() / (float) image.getHeight())
                                       .translated (area.getX(), area.getY()));
}

// Description lines, one per row, each fitted on one line.
void drawDescription (juce::Graphics& g, juce::Colour ink, const juce::String (&lines)[3], float width)
{
    // withAlpha replaces whatever alpha the ink had, so both plates' lines come out at about 85 %
    // whatever ink is passed.
    g.setColour (ink.withAlpha (kDescriptionAlpha));
    g.setFont (ui::KelmLookAndFeel::labelFont (12.0f, true));
    // Rows start at y 70, 88 and 106, each 16 high from x 36. With one line allowed and a minimum
    // scale of 0.7, a long line is squeezed horizontally before it is cut short.
    for (int i = 0; i < 3; ++i)
        g.drawFittedText (lines[i], juce::Rectangle<float> (36.0f, 70.0f + 18.0f * (float) i, width, 16.0f).toNearestInt(),
                          juce::Justification::left, 1, 0.7f);
}

// The frame around the plate of the amp picked in the scene.
void drawHighlightFrame (juce::Graphics& g, juce::Rectangle<float> body)
{
    g.setColour (pal2::vermilion.withAlpha ((juce::uint8) 0xcc));
    // Expanding by 1.5 puts the 3-pixel frame just outside the body's edge rather than over it.
    g.drawRoundedRectangle (body.expanded (1.5f), 17.0f, 3.0f);
}
} // namespace

void MainView::paintHead (juce::Graphics& g, juce::Rectangle<float> body, const juce::Image& tolex,
                          const juce::Image& panel, int seed)
{
    const auto outer = paint::wobbly (body, 16.0f, 4.5f, seed);
    // This colour stays current through the tolex draw that follows. Its 0x2e alpha is where the
    // tolex's translucency comes from.
    g.setColour (juce::Colour (0x2e2b2b33));
    g.fillPath (outer, juce::AffineTransform::translation (0.0f, 10.0f));

    // The tolex shows at the shadow colour's alpha (about 18 %), the panel at the outline's
    // (about 70 %): both are translucent on purpose.
    {
        // The saved state lifts the clip again before the outline is stroked, so the stroke is not
        // cut to the path's inside.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (outer);
        drawStretched (g, tolex, body);
    }
    // kOutline stays the current colour through the panel image and the inner stroke, which is why
    // the panel is drawn at its 0xb3 alpha.
    g.setColour (kOutline);
    g.strokePath (outer, juce::PathStrokeType (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const auto panelArea = body.reduced (12.0f);
    // The panel path gets seed + 7, so it is made from different arguments than the outer path
    // from seed.
    const auto inner = paint::wobbly (panelArea, 10.0f, 3.0f, seed + 7);
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (inner);
        drawStretched (g, panel, panelArea);
    }
    g.strokePath (inner, juce::PathStrokeType (1.6f));
}

void MainView::paintJewel (juce::Graphics& g, float cx, float cy, bool lit)
{
    const auto disc = [cx, cy] (float diameter)
    {
        return juce::Rectangle<float> (diameter, diameter).withCentre ({ cx, cy });
    };

    g.setColour (juce::Colour (0xff2b2b33));
    g.fillEllipse (disc (32.0f));
    g.setColour (juce::Colour (0xffcfc4a8));
    g.fillEllipse (disc (28.0f));

    if (lit)
    {
        // The radial glow fades from the centre to transparent at radius 32, exactly the edge of
        // the 64-wide disc, so no hard rim shows.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x66ff7a5a), cx, cy,
                                                 juce::Colour (0x00ff7a5a), cx + 32.0f, cy, true));
        g.fillEllipse (disc (64.0f));
    }

    // The lens gradient is centred up and left of the jewel's centre and reaches about 21 pixels
    // (15 by 15 diagonally), shading the 20-wide lens from light at the upper left.
    g.setGradientFill (juce::ColourGradient (juce::Colour (lit ? 0xffff9a7a : 0xff6a3a34), cx - 4.0f, cy - 4.0f,
                                             juce::Colour (lit ? 0xffc0362a : 0xff3a1a16), cx + 11.0f, cy + 11.0f,
                                             true));
    g.fillEllipse (disc (20.0f));

    // The highlight is 75 % white when lit and 30 % when dark.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (lit ? 0xbf : 0x4c)));
    g.fillEllipse (cx - 5.0f, cy - 6.0f, 5.0f, 5.0f);
}

void MainView::paintCameo (juce::Graphics& g, juce::Point<float> c, float r) const
{
    const juce::PathStrokeType roundStroke2 (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto at = [c, r] (float x, float y) { return c + juce::Point<float> (x * r, y * r); };
    const auto circle = [c] (float radius)
    {
        return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (c);
    };

    // Sunburst: twelve rays around the medallion.
    for (int i = 0; i < 12; ++i)
    {
        juce::Path ray;
        // A ray's base lies at 1.02 r and its tip at 1.3 r. With r 30 that is 30.6 and 39 pixels
        // from the centre. The 1.08 r disc drawn next covers the bases.
        ray.addTriangle (-0.11f * r, -1.02f * r, 0.0f, -1.3f * r, 0.11f * r, -1.02f * r);
        // The ray is built around the origin, rotated by i × 30 degrees, then moved to the centre.
        ray.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * (float) i / 12.0f)
                                .translated (c));
        g.setColour (juce::Colour (0xffe9a23b));
        g.fillPath (ray);
        g.setColour (kCameoInk);
        g.strokePath (ray, roundStroke2);
    }

    g.setColour (juce::Colour (0xfff2c75c));
    g.fillEllipse (circle (1.08f * r));
    g.setColour (kCameoInk);
    g.drawEllipse (circle (1.08f * r), 2.5f);

    // The photo, fitted into a square a little larger than the circle it is clipped to; drawn
    // while the opaque ink is the current colour, so it is opaque.
    if (cameoPhoto.isValid())
    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addEllipse (circle (r));
        g.reduceClipRegion (clip);
        const float side = 2.15f * r;
        const float w = (float) cameoPhoto.getWidth(), h = (float) cameoPhoto.getHeight();
        // The smaller ratio fits the whole image into the square. For a 256-pixel square photo and
        // r 30, the scale is 64.5 / 256, about 0.252, giving 64.5 pixels that overhang the 60-wide
        // clip circle by 2.25 on each side.
        const float scale = std::min (side / w, side / h);
        g.drawImageTransformed (cameoPhoto, juce::AffineTransform::scale (scale)
                                                .translated (c.x - 0.5f * w * scale, c.y - 0.5f * h * scale));
    }
    g.drawEllipse (circle (r), 2.5f);

    // Horns, side +1 on the left and -1 on the right.
    const auto paintHorn = [&] (float side)
    {
        juce::Path horn;
        horn.startNewSubPath (at (-0.35f * side, -0.63f));
        horn.cubicTo (at (-0.42f * side, -0.85f), at (-0.56f * side, -1.04f), at (-0.77f * side, -1.19f));
        horn.cubicTo (at (-0.58f * side, -1.13f), at (-0.38f * side, -1.0f), at (-0.21f * side, -0.73f));
        horn.closeSubPath();
        const auto from = at (-0.3f * side, -0.65f), to = at (-0.75f * side, -1.15f);
        // The gradient runs from dark red at the horn's base to light red at its tip.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8f0f0b), from.x, from.y,
                                                 juce::Colour (0xffff7a52), to.x, to.y, false));
        g.fillPath (horn);
        g.setColour (kCameoInk);
        g.strokePath (horn, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    };
    paintHorn (1.0f);
    paintHorn (-1.0f);

    // Tail with its arrow tip.
    juce::Path tail;
    tail.startNewSubPath (at (0.83f, 0.77f));
    tail.cubicTo (at (1.18f, 0.75f), at (1.24f, 1.08f), at (1.02f, 1.14f));
    g.setColour (kTailRed);
    g.strokePath (tail, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    juce::Path tip;
    tip.addTriangle (at (0.88f, 0.95f), at (1.08f, 0.87f), at (1.04f, 1.09f));
    // The tip is filled in kTailRed, still current from the tail stroke, and only then outlined in
    // ink.
    g.fillPath (tip);
    g.setColour (kCameoInk);
    g.strokePath (tip, juce::PathStrokeType (1.6f));

    // Caption under the cameo; whole-unit box, halves rounded to even.
    const auto roundEven = [] (float v) { return (int) std::nearbyint (v); };
    g.setColour (juce::Colour (0xff7a1b22));
    g.setFont (ui::KelmLookAndFeel::labelFont (12.0f, true));
    // With the centre at (1036, 62) and r 30, the box's top is 62 + 52.5 − 15 = 99.5, which rounds
    // to 100. Its left edge is 984.
    g.drawFittedText ("Zef, handsome devil",
                      { roundEven (c.x - 52.0f), roundEven (c.y + 1.75f * r - 15.0f), 96, 30 },
                      juce::Justification::centred, 2, 0.8f);
}

void MainView::paintHdFace (juce::Graphics& g) const
{
    paintHead (g, kHdBody, hdTolex, hdPanel, 3);

    g.setColour (juce::Colour (0xffeeebe2));
    g.drawRoundedRectangle (kHdBody.reduced (6.0f), 14.0f, 3.0f);

    // Title with a soft offset shadow.
    g.setFont (ui::KelmLookAndFeel::scriptFont (36.0f));
    g.setColour (juce::Colour (0x552b2b33));
    // The shadow is the same title 3 pixels right and down, in translucent grey, drawn first so
    // the dark title covers it.
    g.drawFittedText ("Zodadozi 15", { 37, 23, 176, 46 }, juce::Justification::left, 1, 0.75f);
    g.setColour (juce::Colour (0xff141415));
    g.drawFittedText ("Zodadozi 15", { 34, 20, 176, 46 }, juce::Justification::left, 1, 0.75f);

    // The static array is built once. fromUTF8 has the escaped bytes read as UTF-8; a plain
    // literal would be taken as ASCII.
    static const juce::String lines[3] = { "HD15 - after Blackheart", "Handsome Devil - 2 x EL84",
                                           juce::String::fromUTF8 ("left  \xe5\xb7\xa6") };
    drawDescription (g, palette::plateInk, lines, 160.0f);

    // With r 30, the rays reach 39 pixels, so the cameo spans y 23 to 101 before its caption.
    paintCameo (g, { 1036.0f, 62.0f }, 30.0f);
    paintJewel (g, 178.0f, 134.0f, hdJewelLit);

    // highlightedAmp 0 frames this plate and 1 frames the MT plate.
    if (highlightedAmp == 0)
        drawHighlightFrame (g, kHdBody);
}

void MainView::paintMtFace (juce::Graphics& g) const
{
    paintHead (g, kMtBody, mtTolex, mtPanel, 5);

    g.setFont (ui::KelmLookAndFeel::scriptFont (40.0f));
    g.setColour (juce::Colour (0xff050506));
    // drawText does not squeeze text the way drawFittedText does. Its last argument asks for an
    // ellipsis when the text is too long for the box.
    g.drawText ("MT 15", juce::Rectangle<float> (37.0f, 23.0f, 160.0f, 46.0f), juce::Justification::left, true);
    g.setColour (juce::Colour (0xffd23a33));
    g.drawText ("MT 15", juce::Rectangle<float> (34.0f, 20.0f, 160.0f, 46.0f), juce::Justification::left, true);

    static const juce::String lines[3] = { "after PRS MT15", "6 x 12AX7 / 2 x 6L6",
                                           juce::String::fromUTF8 ("right  \xe5\x8f\xb3") };
    drawDescription (g, pal2::paper, lines, 150.0f);

    const auto* channel = processor.apvts.getRawParameterValue ("mtChannel");
    // A missing parameter yields a null pointer and reads as the clean channel. Otherwise a value
    // above 0.5 picks lead.
    const bool lead = channel != nullptr && channel->load() > 0.5f;
    g.setColour (pal2::gold);
    g.setFont (ui::KelmLookAndFeel::labelFont (13.0f, true));
    g.drawText (lead ? "LEAD CHANNEL" : "CLEAN CHANNEL", juce::Rectangle<float> (264.0f, 9.0f, 318.0f, 14.0f),
                juce::Justification::centred, true);

    g.setColour (pal2::paper.withAlpha ((juce::uint8) 0x59));
    // A divider at x 750 spans y 24 to 146, in paper at about 35 % alpha.
    g.drawLine (750.0f, 24.0f, 750.0f, 146.0f, 1.0f);

    paintJewel (g, 178.0f, 134.0f, mtJewelLit);

    if (highlightedAmp == 1)
        drawHighlightFrame (g, kMtBody);
}
