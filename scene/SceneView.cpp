/*
 * Draws a studio scene in fixed scene units, scaled to the component's height and centred across
 * its width, and maps mouse positions back into those units to find the credit link and the two
 * amp click zones. The room and the objects are each painted once into a component-sized image,
 * inked into a grey layer plus a separate pencil-line image, and cached. paint rebuilds the room
 * only when the size changes, and rebuilds the objects when the size changes or when state differs
 * from the state they were built for. Every paint then stacks the cached layers, floor reflection,
 * light, credit text, vignette and grain in that order, so each later pass lies on top.
 */
#include "SceneView.h"

#include "InkFilters.h"
#include "KelmLookAndFeel.h"
#include "SceneBackdrop.h"

#include <cmath>

#ifndef KELM_CREDIT_URL
 #error "KELM_CREDIT_URL (the credit link's address) is set by the build"
#endif

namespace ui
{
namespace
{
// The scene's logical size: 1200 units wide, a visible band of 570 units from y = -110.
constexpr float sceneWidth = 1200.0f, sceneHeight = 570.0f, sceneTop = -110.0f;
// Scene y of the floor line; in pixels it sits at (398 + 110) * k, so at height 570 (k = 1) the
// reflection starts at row 508.
constexpr float floorY = 398.0f;

// Amp clicks: left of the first x picks the left amp, right of the second the right amp.
constexpr float leftAmpBelow = 420.0f, rightAmpAbove = 780.0f;
// The link's hit area grows by this on every side, so the 160 x 24 box at (520, 271) accepts
// clicks over 168 x 32 from (516, 267).
constexpr float linkMargin = 4.0f;

// Ink of the two layers: lift toward paper, pencil strength and edge threshold.
struct Inking { float lift, strength, threshold; };
// Both sets go straight into inkedLayer; the room gets more lift and a weaker pencil than the
// objects.
constexpr Inking roomInk { 0.08f, 0.45f, 0.22f };
constexpr Inking objectsInk { 0.06f, 0.6f, 0.2f };

// Composite: offsets of the pencil lines, the floor reflection and its gradient.
constexpr float roomLinesOffset[2] { 0.7f, 0.5f }, objectsLinesOffset[2] { 0.8f, 0.6f };
constexpr float reflectionOpacity = 0.22f;
// The reflection gradient runs from the first colour at the floor line to the second at the
// component's bottom edge.
constexpr juce::uint32 reflectionTop = 0x40b89a74, reflectionBottom = 0xf2a88a64;

// Light, in scene units.
constexpr float lightArea[4] { -200, -200, 1600, 720 };
// Each wash is filled over the whole lightArea in turn, the second on top of the first.
constexpr juce::uint32 lightWashes[2] { 0x572e1a0c, 0x1ab8641e };
// One vertical gradient serves all beams; the beams reach y 460, so their last 30 units take the
// end colour of the fade.
constexpr float beamTop = 142, beamBottom = 430;
constexpr juce::uint32 beamColour = 0x30ffc57a, beamFade = 0x00ffc57a;
// Each row holds four corners as x, y pairs: two top corners at y 142, then the bottom corners at
// y 460, in path order for addQuadrilateral.
constexpr float beams[3][8] { { 440, 142, 520, 142, 376, 460, 168, 460 },
                              { 560, 142, 660, 142, 740, 460, 480, 460 },
                              { 700, 142, 780, 142, 1052, 460, 844, 460 } };

// Radial glow centred at (cx, cy) whose radius is edgeX - cx, filled inside the ellipse area given
// as x, y, width, height; the window glow has radius 290 and spans x 310 to 910.
struct Glow { float cx, cy, edgeX; juce::uint32 centre, edge; float area[4]; };
constexpr Glow glows[2] {
    { 610, 40, 900, 0x55ffb860, 0x00ffb860, { 310, -260, 600, 720 } },  // window
    { 58, 112, 230, 0x66ffb04a, 0x00ffb04a, { -120, -60, 360, 360 } },   // lamp
};

// Each mote value is base + span * a random fraction, so it lies between base and base + span.
struct Dust { int seed, motes; float x, xSpan, y, ySpan, radius, radiusSpan, alpha, alphaSpan; juce::uint32 rgb; };
// 24 motes land between x 430 and 790 and y 150 and 370, with radius 0.8 to 2.2 and alpha 0.25 to
// 0.6; withAlpha supplies the alpha that rgb leaves out.
constexpr Dust dust { 31, 24, 430, 360, 150, 220, 0.8f, 1.4f, 0.25f, 0.35f, 0xfff0c8 };

// Credit link.
constexpr float linkFont = 15;
// The shadow is the same text drawn this far down and right, underneath the coloured text.
constexpr float linkShadowOffset[2] { 0.8f, 0.9f };
constexpr juce::uint32 linkShadow = 0x99000000, linkColour = 0xffe2b84a, linkHoverColour = 0xfffff0b0;
// Underline shown only while hovered: 108 units wide, centred on the link, its top 4 units above
// the link's bottom edge.
constexpr float underlineWidth = 108, underlineAbove = 4, underlineHeight = 1;

// Vignette and grain.
constexpr float vignetteReach = 0.62f, vignetteClear = 0.55f;
// Both ends share one colour and differ only in alpha, so the vignette only darkens.
constexpr juce::uint32 vignetteClearColour = 0x00140a04, vignetteDark = 0x8c140a04;
constexpr float grainOpacity = 0.6f;

// Reads the four values as x, y, width, height.
juce::Rectangle<float> rectOf (const float (&v)[4]) { return { v[0], v[1], v[2], v[3] }; }

// One ARGB image of the layer size with `paint` drawn on it in scene units, then inked;
// the pencil lines go to `lines`.
juce::Image inkedLayer (juce::Rectangle<int> size, const juce::AffineTransform& scene, const Inking& ink,
                        const std::function<void (juce::Graphics&)>& paint, juce::Image& lines)
{
    // Cleared to transparent so everything the painter leaves out stays see-through when
    // composited.
    juce::Image layer (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    {
        // The Graphics lives in its own scope, so drawing is finished before the filters below
        // work on the pixels.
        juce::Graphics g (layer);
        g.addTransform (scene);
        paint (g);
    }
    desaturate (layer);
    liftToPaper (layer, ink.lift);
    // Lines are taken from the greyed, lifted layer, so they follow the inked picture and not the
    // raw colours.
    lines = pencilLines (layer, ink.strength, ink.threshold);
    return layer;
}
} // namespace

// Centred in the 1200-unit scene: 520 + 160 / 2 = 600.
const juce::Rectangle<float> SceneView::kSiteLink { 520.0f, 271.0f, 160.0f, 24.0f };

// paint compares states to decide on an objects rebuild, so tiny float drift in the mic positions
// does not force a rebuild.
bool SceneView::SceneState::operator== (const SceneState& o) const
{
    return focusAmp == o.focusAmp && hdMic == o.hdMic && mtMic == o.mtMic
        && hdCabSize == o.hdCabSize && mtCabSize == o.mtCabSize
        && std::abs (hdMicPos - o.hdMicPos) < 0.0001f && std::abs (mtMicPos - o.mtMicPos) < 0.0001f
        && hdCab == o.hdCab && mtCab == o.mtCab && hdOn == o.hdOn && mtOn == o.mtOn
        && riotOn == o.riotOn && ydOn == o.ydOn && vizuvOn == o.vizuvOn && tremOn == o.tremOn
        && tlOn == o.tlOn && bsOn == o.bsOn;
}

// paintedState starts equal to state; the first paint still builds the objects because
// objectsCache is null then.
SceneView::SceneView()
    : openLink ([] (const juce::URL& url) { url.launchInDefaultBrowser(); }),
      paintedState (state)
{
}

SceneView::~SceneView() = default;

juce::String SceneView::creditAddress() { return KELM_CREDIT_URL; }

juce::String SceneView::creditText()
{
    const juce::String address (KELM_CREDIT_URL);
    // The "://" and everything before it are dropped from the shown text; an address without "://"
    // is shown whole.
    return address.contains ("://") ? address.fromFirstOccurrenceOf ("://", false, false) : address;
}

// Only the height sets the scale: height 285 gives k = 0.5, whatever the width.
float SceneView::sceneScale() const noexcept
{
    return (float) getHeight() / sceneHeight;
}

juce::AffineTransform SceneView::sceneTransform() const noexcept
{
    const float k = sceneScale();
    // x0 centres the scaled 1200 units: width 1400 at k = 1 gives x0 = 100; a view narrower than
    // the scene gives a negative x0 and crops both sides equally.
    const float x0 = ((float) getWidth() - sceneWidth * k) / 2.0f;
    // Maps (x, y) to (k x + x0, k (y + 110)), so scene y -110 lands on pixel row 0.
    return { k, 0.0f, x0, 0.0f, k, -sceneTop * k };
}

juce::Rectangle<int> SceneView::layerBounds() const noexcept
{
    // Never below 1 x 1, so the cached images are never asked for a zero size.
    return { juce::jmax (getWidth(), 1), juce::jmax (getHeight(), 1) };
}

bool SceneView::toScene (const juce::MouseEvent& e, juce::Point<float>& p) const
{
    // A scene of no height shows nothing, so no position maps into it.
    const float k = sceneScale();
    // Written as a negated test so NaN is refused as well as zero.
    if (! (k > 0.0f))
        return false;
    const float x0 = ((float) getWidth() - sceneWidth * k) / 2.0f;
    const auto pos = e.getPosition().toFloat();
    // Inverse of sceneTransform: at k = 0.5 and width 700, x0 = 50 and a click at (350, 100) maps
    // to scene (600, 90).
    p = { (pos.x - x0) / k, pos.y / k + sceneTop };
    return true;
}

bool SceneView::overLink (juce::Point<float> p) const
{
    return kSiteLink.expanded (linkMargin).contains (p);
}

void SceneView::mouseMove (const juce::MouseEvent& e)
{
    juce::Point<float> p;
    if (! toScene (e, p))
        return;
    const bool over = overLink (p);
    // Repaints only when hover changes, not on every move.
    if (over == linkHover)
        return;
    linkHover = over;
    setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void SceneView::mouseExit (const juce::MouseEvent&)
{
    // Leaving the component clears the hover, or the link would keep its hover look and cursor.
    if (! linkHover)
        return;
    linkHover = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void SceneView::mouseDown (const juce::MouseEvent& e)
{
    juce::Point<float> p;
    if (! toScene (e, p))
        return;
    // The link is tested before the amp zones; a link click with no openLink set does nothing and
    // never reaches the amps.
    if (overLink (p))
    {
        if (openLink)
            openLink (juce::URL (creditAddress()));
        return;
    }
    if (! onAmpClicked)
        return;
    // Clicks with x from 420 to 780, the middle of the scene, select neither amp.
    if (p.x < leftAmpBelow)
        onAmpClicked (0);
    else if (p.x > rightAmpAbove)
        onAmpClicked (1);
}

void SceneView::rebuildRoom()
{
    // The room painter uses nothing from the component, so only a size change calls for a new room
    // layer.
    backdropCache = inkedLayer (layerBounds(), sceneTransform(), roomInk,
                                [] (juce::Graphics& g) { inkBackground (g); }, backdropLines);
    ++roomBuildCount;
}

void SceneView::rebuildObjects()
{
    objectsCache = inkedLayer (layerBounds(), sceneTransform(), objectsInk,
                               [this] (juce::Graphics& g) { paintObjects (g); }, objectsLines);
    // Recording the state built lets paint skip rebuilds until state changes again.
    paintedState = state;
    ++objectsBuildCount;
}

void SceneView::paint (juce::Graphics& g)
{
    // With no height the scene scale is 0: there is nothing to draw.
    if (! (sceneScale() > 0.0f))
        return;

    const auto size = layerBounds();
    // Size is compared with the cache's bounds because the layers are drawn at pixel scale, one
    // image pixel per component pixel.
    if (backdropCache.isNull() || backdropCache.getBounds() != size)
        rebuildRoom();
    if (objectsCache.isNull() || objectsCache.getBounds() != size || state != paintedState)
        rebuildObjects();

    // Later passes draw over earlier ones, so this order sets what covers what.
    compositeLayers (g);
    paintLight (g);
    paintCredit (g);
    paintVignette (g);

    // Built once on first use and shared by every SceneView; tiled from the component origin at
    // 60% opacity.
    static const juce::Image grain = makeGrainTile();
    g.setTiledImageFill (grain, 0, 0, grainOpacity);
    g.fillAll();
}

void SceneView::compositeLayers (juce::Graphics& g) const
{
    const float k = sceneScale();
    const auto size = layerBounds().toFloat();
    // Floor line in component pixels.
    const float floorAt = (floorY - sceneTop) * k;

    g.drawImageAt (backdropCache, 0, 0);
    // The lines are shifted under a pixel right and down from the fills they were taken from.
    g.drawImageTransformed (backdropLines, juce::AffineTransform::translation (roomLinesOffset[0], roomLinesOffset[1]));

    // Reflection of the objects in the floor, under a gradient that fades it into the boards.
    {
        juce::Graphics::ScopedSaveState saved (g);
        // Clipped to the part of the component below the floor, so only the mirrored half shows.
        g.reduceClipRegion (juce::Rectangle<int> (0, juce::roundToInt (floorAt), juce::roundToInt (size.getWidth()),
                                                  juce::roundToInt (size.getHeight() - floorAt)));
        g.setOpacity (reflectionOpacity);
        // Flips rows about floorAt (y' = 2 floorAt - y): a pixel 10 rows above the floor lands 10
        // rows below it.
        g.drawImageTransformed (objectsCache, juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 2.0f * floorAt));
        // Opacity is restored before the gradient fade is filled over the reflection.
        g.setOpacity (1.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (reflectionTop), 0.0f, floorAt,
                                                 juce::Colour (reflectionBottom), 0.0f, size.getHeight(), false));
        g.fillRect (juce::Rectangle<float> (0.0f, floorAt, size.getWidth(), size.getHeight() - floorAt));
    }

    // Objects go on after the reflection so they sit above their own mirror image.
    g.drawImageAt (objectsCache, 0, 0);
    g.drawImageTransformed (objectsLines, juce::AffineTransform::translation (objectsLinesOffset[0], objectsLinesOffset[1]));
}

void SceneView::paintLight (juce::Graphics& g) const
{
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (sceneTransform());

    for (auto wash : lightWashes)
    {
        g.setColour (juce::Colour (wash));
        g.fillRect (rectOf (lightArea));
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (beamColour), 0.0f, beamTop,
                                             juce::Colour (beamFade), 0.0f, beamBottom, false));
    for (const auto& b : beams)
    {
        juce::Path beam;
        beam.addQuadrilateral (b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
        g.fillPath (beam);
    }

    for (const auto& glow : glows)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (glow.centre), glow.cx, glow.cy,
                                                 juce::Colour (glow.edge), glow.edgeX, glow.cy, true));
        g.fillEllipse (rectOf (glow.area));
    }

    // Fixed seed: the motes land in the same places on every paint, so the dust holds still
    // between repaints.
    juce::Random random (dust.seed);
    for (int i = 0; i < dust.motes; ++i)
    {
        const float r1 = random.nextFloat();
        const float r2 = random.nextFloat();
        const float r3 = random.nextFloat();
        const float r4 = random.nextFloat();
        const float cx = dust.x + dust.xSpan * r1, cy = dust.y + dust.ySpan * r2;
        const float radius = dust.radius + dust.radiusSpan * r3;
        g.setColour (juce::Colour (dust.rgb).withAlpha (dust.alpha + dust.alphaSpan * r4));
        g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
    }
}

void SceneView::paintCredit (juce::Graphics& g) const
{
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (sceneTransform());
    g.setFont (KelmLookAndFeel::labelFont (linkFont, true));

    const auto text = creditText();
    g.setColour (juce::Colour (linkShadow));
    // The shadow is drawn first so the coloured text covers it.
    g.drawText (text, kSiteLink.translated (linkShadowOffset[0], linkShadowOffset[1]), juce::Justification::centred, false);

    g.setColour (juce::Colour (linkHover ? linkHoverColour : linkColour));
    g.drawText (text, kSiteLink, juce::Justification::centred, false);
    if (linkHover)
    {
        const auto& r = kSiteLink;
        // For the link box this gives a 108 x 1 bar at (546, 291).
        g.fillRect (juce::Rectangle<float> (r.getX() + r.getWidth() / 2.0f - underlineWidth / 2.0f,
                                            r.getBottom() - underlineAbove, underlineWidth, underlineHeight));
    }
}

void SceneView::paintVignette (juce::Graphics& g) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Works in component pixels, not scene units: radial from the centre, radius 0.62 of the
    // width.
    juce::ColourGradient vignette (juce::Colour (vignetteClearColour), w / 2.0f, h / 2.0f,
                                   juce::Colour (vignetteDark), w / 2.0f + vignetteReach * (float) layerBounds().getWidth(),
                                   h / 2.0f, true);
    // The extra stop keeps the inner 55% of the radius clear; at width 1000 the dark ramp runs
    // from 341 to 620 pixels out.
    vignette.addColour (vignetteClear, juce::Colour (vignetteClearColour));
    g.setGradientFill (vignette);
    g.fillRect (getLocalBounds());
}
} // namespace ui
