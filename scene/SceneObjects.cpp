// The objects layer of the studio scene: the piano and what stands around it, the
// pedalboard with its lights, and the two amp stacks with their microphones.

#include "SceneView.h"

#include "KelmLookAndFeel.h"
#include "MicRig.h"
#include "Palette.h"
#include "Pedalboard.h"
#include "SceneObjectTables.h"

#include <cmath>

namespace ui
{
namespace
{
using namespace ui::objects;

using juce::Colour;
using Rect = juce::Rectangle<float>;

// Joints are mitred and ends are cut square at the path's end points, so the stroked seams,
// scrawls and cables stop exactly at their table coordinates.
juce::PathStrokeType mitredStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
}

// Reads x, y, width and height from v[0..3], moving only y by dy; dy carries the amp heads' rows,
// given relative to a top edge, to where that edge is painted.
Rect rectOf (const float* v, float dy = 0.0f) { return { v[0], v[1] + dy, v[2], v[3] }; }

// The first and last stops become the gradient's end colours at the two given points, so their
// positions are never read and act as 0 and 1; only the inner stops are placed at their own
// positions. For kLacquerStops that adds 0.35 and 0.7 between the ends.
template <size_t n>
juce::ColourGradient gradientWith (const Stop (&stops)[n], float x1, float y1, float x2, float y2)
{
    juce::ColourGradient gradient (Colour (stops[0].argb), x1, y1, Colour (stops[n - 1].argb), x2, y2, false);
    for (size_t i = 1; i + 1 < n; ++i)
        gradient.addColour (stops[i].position, Colour (stops[i].argb));
    return gradient;
}

// Black lacquer with one sheen band, running diagonally across r.
void lacquer (juce::Graphics& g, Rect r)
{
    // The gradient runs from r's top-left to its bottom-right corner, so each lacquered part gets
    // the full sheen band whatever its size or aspect.
    g.setGradientFill (gradientWith (kLacquerStops, r.getX(), r.getY(), r.getRight(), r.getBottom()));
    g.fillRect (r);
}

juce::Path quadOf (const float* v, float dy = 0.0f)
{
    juce::Path p;
    // All four y values move by dy, matching rectOf, so quads and rectangles in one table shift
    // together.
    p.addQuadrilateral (v[0], v[1] + dy, v[2], v[3] + dy, v[4], v[5] + dy, v[6], v[7] + dy);
    return p;
}

// Fills one table shape, its y moved down by dy.
void fillShape (juce::Graphics& g, const Shape& s, float dy = 0.0f)
{
    // Lacquer is handled before any colour is set because its argb is 0 and its fill comes from
    // kLacquerStops.
    if (s.kind == Kind::lacquer)
    {
        lacquer (g, rectOf (s.v, dy));
        return;
    }
    g.setColour (Colour (s.argb));
    switch (s.kind)
    {
        case Kind::rect:    g.fillRect (rectOf (s.v, dy)); break;
        case Kind::ellipse: g.fillEllipse (rectOf (s.v, dy)); break;
        case Kind::rounded: g.fillRoundedRectangle (rectOf (s.v, dy), s.v[4]); break;
        case Kind::quad:    g.fillPath (quadOf (s.v, dy)); break;
        case Kind::lacquer: break;
    }
}

template <size_t n>
void fillShapes (juce::Graphics& g, const Shape (&shapes)[n])
{
    // Rows are painted in table order, so each row lies over the ones before it; in kPianoBody the
    // floor shadow comes first for that reason.
    for (const auto& s : shapes)
        fillShape (g, s);
}

// Takes a centre and a diameter rather than a corner, so lights, knobs and cones can be placed by
// their centres.
void fillDisc (juce::Graphics& g, float cx, float cy, float diameter, Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (cx - diameter / 2.0f, cy - diameter / 2.0f, diameter, diameter);
}

//==============================================================================
void blackPiano (juce::Graphics& g)
{
    fillShapes (g, kPianoBody);

    const auto& kb = kKeyboard;
    // With 496 units and 52 keys the pitch is about 9.54 units per white key.
    const float pitch = kb.width / (float) kb.whiteKeys;
    const float bottom = kb.top + kb.height;

    g.setGradientFill (gradientWith (kb.whiteStops, 0.0f, kb.top, 0.0f, bottom));
    g.fillRect (kb.x, kb.top, kb.width, kb.height);

    g.setColour (Colour (kb.jointArgb));
    // The loop runs to whiteKeys inclusive, giving 53 joints: one at each key boundary plus both
    // outer edges.
    for (int i = 0; i <= kb.whiteKeys; ++i)
    {
        const float x = kb.x + (float) i * pitch;
        g.drawLine (x, kb.top, x, bottom, kb.jointThickness);
    }

    // A black key stands after each A, C, D, F and G, between white keys i - 1 and i.
    g.setGradientFill (gradientWith (kb.blackStops, 0.0f, kb.top, 0.0f, kb.top + kb.blackHeight));
    const juce::String sharpened (kb.sharpened);
    // i walks the 51 gaps between adjacent white keys; the letter of the key left of the gap, (i -
    // 1) % 7 into "ABCDEFG", decides whether a black key sits there. For i = 1 the key is A, so a
    // black key follows; for i = 2 it is B and the gap stays empty. Across all 51 gaps this gives
    // 36 black keys, the last B–C gap having none.
    for (int i = 1; i < kb.whiteKeys; ++i)
    {
        const char letter = kb.letters[(i - 1) % 7];
        if (! sharpened.containsChar (letter))
            continue;
        // Starting 0.3 pitch left of the boundary with a width of 0.6 pitch centres each black key
        // on the joint between keys i - 1 and i.
        const float x = kb.x + (float) i * pitch + kb.blackOffset * pitch;
        g.fillRoundedRectangle (x, kb.top, kb.blackWidth * pitch, kb.blackHeight, kb.blackCorner);
    }

    fillShapes (g, kPianoBase);

    // The white keys and black keys are painted before kPianoBase so the key front shade and key
    // blocks lie over the keyboard's lower edge and ends.
    for (const auto& pedal : kPianoPedals)
    {
        // v[6] is the x of the fourth corner, the bottom-left at 580, 594 or 608, which is each
        // pedal's leftmost point; both gradient points share y = 0, so the shade runs purely
        // across from dark to light over 6 units.
        const float left = pedal.v[6];
        g.setGradientFill (juce::ColourGradient (Colour (kPianoPedalDark), left, 0.0f,
                                                 Colour (kPianoPedalLight), left + kPianoPedalShade, 0.0f, false));
        g.fillPath (quadOf (pedal.v));
    }
}

// Fills r with the cloth colour; then, clipped to r rounded to whole units and in the
// thread colour, calls row (y) for y = r.y, r.y + step, ... while y < r.y + r.h.
template <typename Row>
void clothRows (juce::Graphics& g, Rect r, Colour cloth, Colour thread, float step, Row&& row)
{
    // The cloth fill happens before the save state and clip, so it covers r exactly; only the
    // thread pattern is clipped.
    g.setColour (cloth);
    g.fillRect (r);

    juce::Graphics::ScopedSaveState saved (g);
    // The clip is r rounded to whole units, so a pattern cell overhanging the right or bottom edge
    // is cut off there rather than spilling past the cloth.
    g.reduceClipRegion (r.toNearestInt());
    g.setColour (thread);
    // Each row's y is recomputed as top + step × i instead of being summed, so float error does
    // not build up down tall cloths.
    for (int i = 0; r.getY() + step * (float) i < r.getBottom(); ++i)
        row (r.getY() + step * (float) i);
}

// An embroidered cloth: a small red diamond and two squares in every 16-unit cell.
void stitchFill (juce::Graphics& g, Rect r)
{
    const auto& s = kStitch;
    clothRows (g, r, Colour (s.cloth), Colour (s.thread), s.cell, [&] (float cy)
    {
        // Columns start at r's left edge and continue while the cell's left edge is inside r; the
        // last cell may hang over and is trimmed by the clip set in clothRows.
        for (int col = 0; r.getX() + s.cell * (float) col < r.getRight(); ++col)
        {
            const float cx = r.getX() + s.cell * (float) col;
            const auto* d = s.diamond;
            juce::Path diamond;
            diamond.addQuadrilateral (cx + d[0], cy + d[1], cx + d[2], cy + d[3],
                                      cx + d[4], cy + d[5], cx + d[6], cy + d[7]);
            g.fillPath (diamond);
            for (const auto& sq : s.squares)
                g.fillRect (cx + sq[0], cy + sq[1], sq[2], sq[3]);
        }
    });
}

// The dashed red rug under the amp last clicked.
void focusRug (juce::Graphics& g, float cx, float halfWidth)
{
    const auto& rug = kRug;
    juce::Path ellipse;
    // The rug ellipse spans 2 × halfWidth centred on cx, from rug.top down by rug.height, in the
    // stack's unscaled group units.
    ellipse.addEllipse (cx - halfWidth, rug.top, 2.0f * halfWidth, rug.height);
    g.setColour (Colour (rug.fill));
    g.fillPath (ellipse);

    juce::Path dashes;
    // The ellipse outline is cut into dashes of 8 on and 6 off, two pattern entries, using the
    // mitred 3-unit stroke with no transform; the resulting outline path is then filled, which
    // paints the dashes.
    mitredStroke (rug.thickness).createDashedStroke (dashes, ellipse, rug.pattern, 2, {}, 1.0f);
    g.setColour (Colour (rug.dash));
    g.fillPath (dashes);
}

// Black tolex with faint light and dark specks seeded by the box's left edge.
void tolexBox (juce::Graphics& g, Rect r, float corner)
{
    const auto& t = kTolex;
    g.setColour (Colour (t.argb));
    g.fillRoundedRectangle (r, corner);

    // One speck per 28 square units: a 224 × 160 cabinet gets 1280 specks.
    const int specks = (int) (r.getWidth() * r.getHeight() / t.areaPerSpeck);
    // The generator is seeded with the box's left x truncated to an integer, so each box gets the
    // same specks on every paint instead of flickering between repaints.
    juce::Random random ((juce::int64) (int) r.getX());
    const Colour light (t.lightSpeck), dark (t.darkSpeck);
    for (int i = 0; i < specks; ++i)
    {
        const float x = r.getX() + random.nextFloat() * r.getWidth();
        const float y = r.getY() + random.nextFloat() * r.getHeight();
        g.setColour (random.nextBool() ? light : dark);
        g.fillRect (x, y, t.speckSize, t.speckSize);
    }

    // The highlight starts 3 in and 2 down and is 6 narrower, so it sits 3 in from both sides, 3
    // units tall.
    g.setColour (Colour (t.highlightArgb));
    g.fillRoundedRectangle (r.getX() + t.highlight[0], r.getY() + t.highlight[1],
                            r.getWidth() + t.highlight[2], t.highlight[3], t.highlightCorner);
    g.setColour (sceneInk);
    // The ink outline is drawn last, over the specks and highlight, so the box edge stays crisp.
    g.drawRoundedRectangle (r, corner, t.outlineThickness);
}

// Woven grille cloth; the weave's row shift follows the absolute y so rows line up.
void grilleCloth (juce::Graphics& g, Rect r)
{
    const auto& w = kGrille;
    clothRows (g, r, Colour (w.cloth), Colour (w.weave), w.step, [&] (float y)
    {
        // Whether a row shifts depends on y modulo twice the step, not on the row index, so the
        // weave phase is tied to absolute height. With step 2.6, y = 5.2 gives remainder 0 and no
        // shift, while y = 7.8 gives 2.6, which is not below the step, so that row moves 1.3
        // right.
        const float offset = std::fmod (y, 2.0f * w.step) < w.step ? 0.0f : w.shift;
        for (int col = 0; r.getX() + offset + w.step * (float) col < r.getRight(); ++col)
            g.fillRect (r.getX() + offset + w.step * (float) col, y, w.dotW, w.dotH);
    });
}

// Speaker cones seen through the cloth: 1, 2 side by side, or 2 by 2. Returns the x of the
// first column's centre.
float speakers (juce::Graphics& g, Rect grille, int size, float margin, Colour colour)
{
    // size indexes the column and row tables directly and must be 0, 1 or 2; ampStack clamps it
    // before calling the cabinet.
    const int columns = kSpeakerColumns[size], rows = kSpeakerRows[size];
    // The grille minus a margin on each side is split into equal cells; jmax keeps the cells at
    // zero size, not negative, when the margins exceed the grille.
    const float cw = juce::jmax (grille.getWidth() - 2.0f * margin, 0.0f) / (float) columns;
    const float ch = juce::jmax (grille.getHeight() - 2.0f * margin, 0.0f) / (float) rows;
    // Cones are 0.82 of the smaller cell side. For the left stack at size 0 the grille is 196 ×
    // 107 with margin 4, so one cell is 188 × 99 and each cone is about 81.2 across.
    const float d = kSpeakerDiameter * juce::jmin (cw, ch);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            fillDisc (g, grille.getX() + margin + cw * ((float) j + 0.5f),
                      grille.getY() + margin + ch * ((float) i + 0.5f), d, colour);
    // The returned x is the centre of the first column, used by ampStack to place the microphone
    // line.
    return grille.getX() + margin + cw / 2.0f;
}

void toggleSwitch (juce::Graphics& g, float x, float top)
{
    const auto& t = kToggle;
    // The disc is size × size with its top-left at (x, top); the lever goes from the disc centre
    // (3, 3) up to y = -4, above the disc's top edge.
    const Rect disc { x, top, t.size, t.size };
    g.setColour (Colour (t.disc));
    g.fillEllipse (disc);
    g.setColour (Colour (t.lever));
    g.drawLine (x + t.leverFrom[0], top + t.leverFrom[1], x + t.leverTo[0], top + t.leverTo[1], t.leverThickness);
    g.setColour (sceneInk);
    // The ink ring is drawn after the lever so it stays over the lever's base.
    g.drawEllipse (disc, t.ringThickness);
}

void socket (juce::Graphics& g, const Socket& s, float top)
{
    // The socket's y is given below the panel's top, so top is added as the dy offset.
    const Rect area = rectOf (s.area, top);
    g.setColour (Colour (s.argb));
    g.fillEllipse (area);
    g.setColour (Colour (s.ring));
    g.drawEllipse (area, s.thickness);
}

// What one side of the state asks of its stack.
struct Side
{
    // index is compared with the scene's focusAmp: 0 for the left stack, 1 for the right; size
    // picks the cabinet from width and height.
    int index, size, mic;
    float micPos;
    bool on, cabinetOn;
};

// One amp stack, scaled about its centre line on the floor: the rug when it is the chosen
// amp, then everything in a layer dimmed when the amp is off, the cabinet in a layer of its
// own dimmed when the cabinet is off, the head above it, the microphone and the caption.
// `cabinet (cab, size)` paints the cabinet and returns the x of its first speaker column;
// `head (hy)` paints the head whose top is hy.
template <typename Cabinet, typename Head>
void ampStack (juce::Graphics& g, const Stack& s, const Side& side, int focusAmp, Cabinet&& cabinet, Head&& head)
{
    // Out-of-range sizes are clamped to 0..2 here, so every later table lookup by size is in
    // bounds.
    const int size = juce::jlimit (0, 2, side.size);
    const float w = s.width[size], h = s.height[size];
    // The cabinet is centred on the centre line c with its bottom on kCabinetFloor (396), two
    // units above the stack's floor line.
    const Rect cab { s.c - w / 2.0f, kCabinetFloor - h, w, h };

    juce::Graphics::ScopedSaveState saved (g);
    // Moves (c, 398) to the origin, scales by 0.94 and moves back to (p, 398): points on the floor
    // line stay on it while the centre line lands at p. For the left stack, x = 220 maps to 168
    // and x = 320 to 262.
    g.addTransform (juce::AffineTransform::translation (-s.c, -kStackFloor)
                        .scaled (kStackScale)
                        .translated (s.p, kStackFloor));

    // The rug is painted before either transparency layer opens, so it is never dimmed by power or
    // cabinet state; its half width is the larger of 0.62 × the cabinet width and 150, so a
    // 224-wide cabinet still gets 150.
    if (focusAmp == side.index)
        focusRug (g, s.c, juce::jmax (kRug.widthFactor * w, kRug.minHalfWidth));

    // This outer layer holds everything from the shadow to the caption, so switching the amp off
    // fades the whole stack to 0.45; it must be closed by the final endTransparencyLayer call.
    g.beginTransparencyLayer (side.on ? 1.0f : kPoweredOff);
    g.setColour (Colour (kPowerAmpShadow));
    g.fillEllipse (rectOf (s.shadow));

    // The inner layer holds only the cabinet; with both amp and cabinet off the two opacities
    // combine, 0.45 × 0.5.
    g.beginTransparencyLayer (side.cabinetOn ? 1.0f : kCabinetOff);
    const float firstColumn = cabinet (cab, size);
    g.endTransparencyLayer();

    // The head is painted after the cabinet layer closes, so it lies over the cabinet top and is
    // not faded by the cabinet state; its top edge sits headAbove units over the cabinet's top.
    head (cab.getY() - s.headAbove);

    // The microphone exists only when the cabinet is on; its line starts 24 units left of the
    // first speaker column's centre, as returned by the cabinet painter.
    if (side.cabinetOn)
        micRig (g, firstColumn - kMicLeadIn, side.micPos, side.mic, s.micTravel);

    g.setColour (Colour (kCaptionArgb));
    g.setFont (KelmLookAndFeel::labelFont (kCaptionFont, false));
    g.drawText (s.captionText, rectOf (s.caption), juce::Justification::centred, true);
    g.endTransparencyLayer();
}

//==============================================================================
void zodadoziStack (juce::Graphics& g, const SceneView::SceneState& state)
{
    const auto& a = kHd;
    const auto& s = a.stack;
    // Fields follow Side's order: index, size, mic, mic position, amp on, cabinet on; index 0
    // makes this the left stack for focusAmp.
    const Side side { 0, state.hdCabSize, state.hdMic, state.hdMicPos, state.hdOn, state.hdCab };

    auto cabinet = [&] (Rect cab, int size)
    {
        tolexBox (g, cab, s.cabinetCorner);
        g.setColour (Colour (a.capArgb));
        g.fillRoundedRectangle (cab.getX(), cab.getY(), a.capSize, a.capSize, a.capCorner);
        g.fillRoundedRectangle (cab.getRight() - a.capSize, cab.getY(), a.capSize, a.capSize, a.capCorner);

        // The baffle is inset 11 on each side and 10 top and bottom; jmax keeps its size at zero
        // rather than negative for a cabinet smaller than the insets.
        const Rect baffle { cab.getX() + a.baffle[0], cab.getY() + a.baffle[1],
                            juce::jmax (cab.getWidth() - a.baffle[2], 0.0f), juce::jmax (cab.getHeight() - a.baffle[3], 0.0f) };
        const Rect grille { cab.getX() + a.grilleInset[0], cab.getY() + a.grilleInset[1],
                            baffle.getWidth() - a.grilleNarrower,
                            baffle.getBottom() - (cab.getY() + a.pipingY) - a.grilleFoot };
        grilleCloth (g, grille);
        const float firstColumn = speakers (g, grille, size, s.speakerMargin, Colour (s.speakerArgb));

        g.setColour (Colour (a.pipingArgb));
        g.drawRoundedRectangle (baffle, a.pipingCorner, a.pipingThickness);
        // The piping crosses the baffle pipingY below the cabinet top, one unit inside each side
        // of the baffle outline.
        g.drawLine (baffle.getX() + 1.0f, cab.getY() + a.pipingY, baffle.getRight() - 1.0f, cab.getY() + a.pipingY,
                    a.pipingThickness);
        g.setColour (Colour (a.badgeArgb));
        // badge[1] is -12, so the badge starts 12 above the baffle's bottom edge and, being 8
        // tall, ends 4 above it.
        g.fillRect (baffle.getX() + a.badge[0], baffle.getBottom() + a.badge[1], a.badge[2], a.badge[3]);
        return firstColumn;
    };

    auto head = [&] (float hy)
    {
        fillShape (g, a.handle, hy);
        tolexBox (g, rectOf (a.head, hy), a.headCorner);
        g.setColour (Colour (a.capArgb));
        // Head cap x values are fixed group units, not taken from the cabinet, so the head keeps
        // its size when the cabinet size changes.
        for (const auto& capAt : a.headCaps)
            g.fillRoundedRectangle (capAt[0], hy + capAt[1], a.capSize, a.capSize, a.capCorner);
        grilleCloth (g, rectOf (a.headGrille, hy));
        g.setColour (Colour (a.pipingArgb));
        g.drawRoundedRectangle (rectOf (a.headPiping, hy), a.headPiping[4], a.headPipingThickness);
        g.drawLine (a.headPipingLine[0], hy + a.headPipingLine[2], a.headPipingLine[1], hy + a.headPipingLine[2],
                    a.headPipingThickness);

        // Control panel.
        const float py = hy + a.panelBelowHead;
        const Rect panel = rectOf (a.panel, py);
        // Both gradient points share x = 0, so the panel shades purely downward from its top
        // colour to its bottom colour over its own height.
        g.setGradientFill (juce::ColourGradient (Colour (a.panelTop), 0.0f, py, Colour (a.panelBottom), 0.0f,
                                                 py + panel.getHeight(), false));
        g.fillRoundedRectangle (panel, a.panel[4]);
        g.setColour (sceneInk);
        g.drawRoundedRectangle (panel, a.panel[4], a.panelOutline);
        g.setColour (Colour (a.labelArgb));
        for (int k = 0; k < 6; ++k)
            g.fillRect (a.labelX + a.labelStep * (float) k, py + a.labelY, a.labelW, a.labelH);

        for (float x : a.toggleX)
            toggleSwitch (g, x, py + a.toggleY);

        g.setColour (Colour (a.pilotArgb));
        g.fillEllipse (rectOf (a.pilot, py));
        // The lamp and glint choose brighter colours when the amp is on; when off they are also
        // faded with the whole stack by ampStack's outer layer.
        g.setColour (Colour (state.hdOn ? a.lampOn : a.lampOff));
        g.fillEllipse (rectOf (a.lamp, py));
        g.setColour (Colour (state.hdOn ? a.glintOn : a.glintOff));
        g.fillEllipse (rectOf (a.glint, py));

        // Chicken-head knobs: a disc and a pointer with a round hub, turned clockwise.
        juce::Path pointer;
        // The pointer is built once around the origin, pointing up along negative y; each knob
        // reuses it, rotated by its table angle, which turns it clockwise on screen for positive
        // values, then moved to the knob centre.
        pointer.addTriangle (-a.pointerHalfBase, 0.0f, a.pointerHalfBase, 0.0f, 0.0f, -a.pointerLength);
        pointer.addEllipse (-a.pointerHub, -a.pointerHub, 2.0f * a.pointerHub, 2.0f * a.pointerHub);
        for (int k = 0; k < 6; ++k)
        {
            const float cx = a.knobX + a.knobStep * (float) k, cy = py + a.knobY;
            fillDisc (g, cx, cy, 2.0f * a.knobRadius, Colour (a.knobArgb));
            g.fillPath (pointer, juce::AffineTransform::rotation (a.knobAngles[k]).translated (cx, cy));
            g.setColour (Colour (a.knobDotArgb));
            g.fillRect (cx - a.knobDot / 2.0f, cy - a.knobDot / 2.0f, a.knobDot, a.knobDot);
        }

        socket (g, a.socket, py);
    };

    ampStack (g, s, side, state.focusAmp, cabinet, head);
}

void mtStack (juce::Graphics& g, const SceneView::SceneState& state)
{
    const auto& a = kMt;
    const auto& s = a.stack;
    // Index 1 makes this the right stack for focusAmp; the fields follow the same order as the
    // left stack's Side.
    const Side side { 1, state.mtCabSize, state.mtMic, state.mtMicPos, state.mtOn, state.mtCab };

    // Cabinet with a diagonal lattice grille.
    auto cabinet = [&] (Rect cab, int size)
    {
        tolexBox (g, cab, s.cabinetCorner);
        const Rect grille { cab.getX() + a.grilleInset[0], cab.getY() + a.grilleInset[1],
                            juce::jmax (cab.getWidth() - a.grilleInset[2], 0.0f),
                            juce::jmax (cab.getHeight() - a.grilleInset[3], 0.0f) };
        g.setColour (Colour (a.grilleArgb));
        g.fillRect (grille);
        {
            juce::Graphics::ScopedSaveState clipped (g);
            g.reduceClipRegion (grille.toNearestInt());
            g.setColour (Colour (a.latticeArgb));
            const float gx = grille.getX(), gy = grille.getY(), gw = grille.getWidth(), gh = grille.getHeight();
            // Each pass draws one line rising and one falling at 45°, since both span gh across
            // and gh down; starting t at -gh and running until t reaches gw makes the lines cover
            // the whole grille, with the overhang cut off by the clip.
            for (int i = 0; -gh + a.latticeStep * (float) i < gw; ++i)
            {
                const float t = -gh + a.latticeStep * (float) i;
                g.drawLine (gx + t, gy + gh, gx + t + gh, gy, a.latticeThickness);
                g.drawLine (gx + t, gy, gx + t + gh, gy + gh, a.latticeThickness);
            }
        }
        g.setColour (Colour (a.frameArgb));
        g.drawRect (grille, a.frameThickness);
        // Speaker cones are painted after the lattice and frame, so they lie over both.
        return speakers (g, grille, size, s.speakerMargin, Colour (s.speakerArgb));
    };

    auto head = [&] (float hy)
    {
        for (const auto& foot : a.feet)
            fillShape (g, foot, hy);
        const Rect body = rectOf (a.body, hy);
        g.setGradientFill (juce::ColourGradient (Colour (a.bodyTop), 0.0f, hy, Colour (a.bodyBottom), 0.0f,
                                                 hy + body.getHeight(), false));
        g.fillRoundedRectangle (body, a.body[4]);
        g.setColour (sceneInk);
        g.drawRoundedRectangle (body, a.body[4], a.bodyOutline);

        // Perforated front, leaving the label corner and a slanted clear area at the lower left.
        g.setColour (Colour (a.holeArgb));
        for (int r = 0; r < a.holeRows; ++r)
        {
            const float y = hy + a.holeY + a.rowStep * (float) r;
            // t is the row's depth as a share of rowSpan and u the hole's x as a share of
            // columnSpan, the odd-row shift included; with 3.6-unit rows, row 10 has t of about
            // 0.95.
            const float t = a.rowStep * (float) r / a.rowSpan;
            const float offset = (r % 2 == 1) ? a.oddRowShift : 0.0f;
            for (int j = 0; j < a.holesPerRow; ++j)
            {
                const float x = a.holeX + a.holeStep * (float) j + offset;
                const float u = (x - a.holeX) / a.columnSpan;
                // To the right of u = 0.36 holes are dropped only in the top-right corner, where t
                // < 0.38 and u > 0.8, leaving room for the label. To the left a hole is kept only
                // while t ≤ 0.32 − 0.5 × (0.36 − u): at u = 0.36 that keeps rows 0..3, at u = 0
                // only rows 0 and 1, so the clear area widens downward along a slant.
                const bool drawn = u >= a.clearU ? (t >= a.labelT || u <= a.labelU)
                                                 : t <= a.slantT - a.slant * (a.clearU - u);
                if (drawn)
                    g.fillEllipse (x - a.holeSize / 2.0f, y - a.holeSize / 2.0f, a.holeSize, a.holeSize);
            }
        }

        g.setColour (Colour (a.labelArgb));
        g.setFont (KelmLookAndFeel::labelFont (a.labelFont, false));
        // The label is right-aligned in its box, so its end stays at the box's right edge for any
        // font width.
        g.drawText (a.labelText, rectOf (a.label, hy), juce::Justification::centredRight, true);

        // Control strip.
        const float py = hy + a.stripBelowHead;
        const Rect strip = rectOf (a.strip, py);
        g.setColour (Colour (a.stripArgb));
        g.fillRoundedRectangle (strip, a.strip[4]);
        g.setColour (Colour (a.stripEdge));
        g.drawRoundedRectangle (strip, a.strip[4], a.stripEdgeThickness);
        for (const auto& cap : a.endCaps)
            fillShape (g, cap, py);

        // Only the first two toggles are painted here; the third, at x 1051, is painted after the
        // knobs and brackets.
        for (int i = 0; i < 2; ++i)
            toggleSwitch (g, a.toggles[i][0], py + a.toggles[i][1]);

        for (int k = 0; k < a.knobs; ++k)
        {
            const float cx = a.knobX + a.knobStep * (float) k, cy = py + a.knobY;
            fillDisc (g, cx, cy, a.knobSize, Colour (a.knobArgb));
            // Each knob's angle is its index plus 0.6 radians, so the ten pointers all point
            // different ways; sine for x and minus cosine for y measure clockwise from up. Knob 0
            // at 0.6 rad ends about 1.41 right and 2.06 up.
            const float angle = (float) k + a.pointerPhase;
            g.setColour (Colour (a.pointerArgb));
            g.drawLine (cx, cy, cx + a.pointerLength * std::sin (angle), cy - a.pointerLength * std::cos (angle),
                        a.pointerThickness);
            g.setColour (Colour (a.knobLabelArgb));
            g.fillRect (cx + a.knobLabel[0], py + a.knobLabel[1], a.knobLabel[2], a.knobLabel[3]);
        }

        g.setColour (Colour (a.bracketArgb));
        for (const auto& b : a.brackets)
            g.drawLine (b[0], py + a.bracketY, b[1], py + a.bracketY, a.bracketThickness);

        toggleSwitch (g, a.toggles[2][0], py + a.toggles[2][1]);
        socket (g, a.socket, py);
    };

    ampStack (g, s, side, state.focusAmp, cabinet, head);
}

//==============================================================================
// Runners, stool, floor box, pedalboard and the cables to the amps.
void middle (juce::Graphics& g, const SceneView::SceneState& state)
{
    // The runners are painted here, after the piano, so they lie over its lid and cheeks.
    for (const auto& runner : kRunners)
        stitchFill (g, rectOf (runner));

    g.setColour (Colour (kFringeArgb));
    for (const auto& f : kFringes)
        for (int k = 0; k < kFringeThreads; ++k)
        {
            // Threads are 2.6 apart, so six of them span 13 units from the fringe's starting x.
            const float x = f.x + kFringeStep * (float) k;
            g.drawLine (x, f.top, x, f.bottom, kFringeThickness);
        }

    fillShapes (g, kStool);
    {
        const auto* s = kStoolSeam;
        juce::Path seam;
        // One quadratic curve through the middle control point, stroked with the mitred pen so its
        // ends are square.
        seam.startNewSubPath (s[0], s[1]);
        seam.quadraticTo (s[2], s[3], s[4], s[5]);
        g.setColour (Colour (kStoolSeamArgb));
        g.strokePath (seam, mitredStroke (kStoolSeamThickness));
    }

    const auto& box = kFloorBox;
    const Rect outline = rectOf (box.outline);
    g.setColour (Colour (box.argb));
    g.drawRoundedRectangle (outline, box.outline[4], box.thickness);
    // Rails span the full outline width; slats start at 660 and step 9.5, so the twelfth sits at
    // 764.5, inside the outline's right edge at 770.
    for (float y : box.rails)
        g.drawLine (outline.getX(), y, outline.getRight(), y, box.thickness);
    for (int k = 0; k < box.slats; ++k)
    {
        const float x = box.slatX + box.slatStep * (float) k;
        g.drawLine (x, outline.getY(), x, outline.getBottom(), box.slatThickness);
    }
    // The dark strip is filled after the rails and slats, so it covers them where they cross it.
    fillShape (g, box.strip);
    {
        juce::Path scrawl;
        // Both scrawl strokes go into one path as separate sub-paths, each two joined quadratic
        // segments, and are stroked in a single call.
        for (const auto& s : box.scrawl)
        {
            scrawl.startNewSubPath (s[0], s[1]);
            scrawl.quadraticTo (s[2], s[3], s[4], s[5]);
            scrawl.quadraticTo (s[6], s[7], s[8], s[9]);
        }
        g.setColour (Colour (box.scrawlArgb));
        g.strokePath (scrawl, mitredStroke (box.scrawlThickness));
    }

    // Pedalboard: each pedal in its colour, its light showing whether it is on.
    fillShape (g, kPedalboard);
    // The lights follow kPedalX's chain order; the kPedals entry with the same index supplies each
    // pedal's colour.
    const bool lit[6] { state.riotOn, state.ydOn, state.vizuvOn, state.tremOn, state.tlOn, state.bsOn };
    for (int i = 0; i < 6; ++i)
    {
        const float x = kPedalX[i], w = kPedalW[i];
        g.setColour (kPedals[(size_t) i].colour);
        g.fillRoundedRectangle (x, kPedalTop, w, kPedalHeight, kPedalCorner);
        fillDisc (g, x + w / 2.0f, kPedalLightY, kPedalLightSize, Colour (lit[i] ? kPedalLit : kPedalUnlit));
        fillDisc (g, x + w / 2.0f, kPedalKnobY, kPedalKnobSize, Colour (kPedalKnobArgb));
    }

    g.setColour (Colour (kBoardCableArgb));
    for (const auto& c : kBoardCables)
    {
        juce::Path cable;
        cable.startNewSubPath (c[0], c[1]);
        // One cubic segment per cable; both are stroked before the stacks are painted, so the amps
        // later lie over the cables' ends.
        cable.cubicTo (c[2], c[3], c[4], c[5], c[6], c[7]);
        g.strokePath (cable, mitredStroke (kBoardCableThickness));
    }
}
} // namespace

void SceneView::paintObjects (juce::Graphics& g) const
{
    // Order sets the layering: piano first, then the runners, stool, box and pedalboard over it,
    // then the left and right stacks last on top of all.
    blackPiano (g);
    middle (g, state);
    zodadoziStack (g, state);
    mtStack (g, state);
}
} // namespace ui
