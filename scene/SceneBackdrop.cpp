/*
 * Paints the studio backdrop in fixed scene units and builds the paper-grain tile. inkBackground
 * calls the painters back to front: wall, framed painting, wood panels, window with garden, lamp
 * and shelf, sill objects, then floor and rug. Each later painter covers the earlier ones where
 * they overlap. Small helpers turn compact path strings, rectangles and ellipses into paths and
 * set the colour before each fill or stroke. Each random scatter has its own fixed seed, so every
 * repaint and every tile comes out identical.
 */
#include "SceneBackdrop.h"

#include "Textures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>

namespace ui
{
namespace
{
using C = juce::Colour;
using R = juce::Rectangle<float>;

// Paths are kept in the compact M/L/Q/C/Z notation they were designed in.
juce::Path svg (const char* commands)
{
    return juce::Drawable::parseSVGPath (commands);
}

// Transforms after parsing, so a string can be written in picture fractions or cow units and
// placed in one step.
juce::Path svg (const char* commands, const juce::AffineTransform& transform)
{
    auto path = svg (commands);
    path.applyTransform (transform);
    return path;
}

juce::Path roundedRect (R r, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (r, corner);
    return path;
}

juce::Path ellipse (R r)
{
    juce::Path path;
    path.addEllipse (r);
    return path;
}

void fill (juce::Graphics& g, juce::Colour colour, R r)
{
    g.setColour (colour);
    g.fillRect (r);
}

void fill (juce::Graphics& g, juce::Colour colour, const juce::Path& path)
{
    g.setColour (colour);
    g.fillPath (path);
}

// With round the stroke gets curved joins and rounded caps; otherwise it uses PathStrokeType's
// defaults for the given thickness.
void stroke (juce::Graphics& g, juce::Colour colour, const juce::Path& path, float thickness, bool round = false)
{
    g.setColour (colour);
    g.strokePath (path, round ? juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                              : juce::PathStrokeType (thickness));
}

// Always linear, because the final false makes the gradient non-radial.
juce::ColourGradient linear (juce::Colour from, juce::Point<float> a, juce::Colour to, juce::Point<float> b)
{
    return { from, a, to, b, false };
}

//==============================================================================
struct WashGroup
{
    // Centre of the group, and the full width and height its blobs are sized and spread from.
    float bx, by, w, h;
    // Colour without alpha; the painter ORs in 0xff000000 before using it.
    juce::uint32 rgb;
    // Both are passed straight to paint::fillSoftBlob.
    juce::uint8 innerAlpha, rimAlpha;
};

// Four wash groups of seven blobs each, painted in table order.
constexpr std::array<WashGroup, 4> kWallWashes {{
    { 200.0f, 160.0f, 260.0f, 170.0f, 0xd6b45a, 0x31, 0x46 },
    { 620.0f, 230.0f, 360.0f, 150.0f, 0xecd590, 0x2d, 0x40 },
    { 80.0f,  300.0f, 160.0f, 120.0f, 0xc9a44c, 0x28, 0x39 },
    { 950.0f, 200.0f, 200.0f, 160.0f, 0xd9bb62, 0x28, 0x39 },
}};

void paintWall (juce::Graphics& g)
{
    // The base coat covers x -200..1400 and y -200..460, under everything drawn after it.
    fill (g, C (0xffe2c779), R (-200, -200, 1600, 660));

    // One stream for all four groups: each group continues where the last one stopped.
    juce::Random rng (23);
    for (const auto& group : kWallWashes)
        for (int blob = 0; blob < 7; ++blob)
        {
            const float r1 = rng.nextFloat(), r2 = rng.nextFloat(), r3 = rng.nextFloat();
            // The (r - 0.5) * w / 2 term keeps centres within a quarter of the width either side
            // of bx. For the first group, w 260 puts cx between 135 and 265.
            const float cx = group.bx + (r1 - 0.5f) * group.w / 2.0f;
            const float cy = group.by + (r2 - 0.5f) * group.h / 2.0f;
            // Each blob is 55% to 100% of the group's width and height.
            const float f = 0.55f + 0.45f * r3;
            paint::fillSoftBlob (g, cx, cy, group.w * f, group.h * f, C (0xff000000 | group.rgb),
                                 group.innerAlpha, 0.82, group.rimAlpha);
        }

    // A translucent panel over the right end of the wall from x 1090 to 1490, with a line along
    // its left edge.
    fill (g, C (0xe6e3dccb), R (1090, -110, 400, 508));
    g.setColour (C (0x99c8bfa9));
    g.drawLine (1090.0f, -110.0f, 1090.0f, 398.0f, 4.0f);
}

//==============================================================================
// The framed painting: a meadow with a tree, flowers and a cow.
constexpr float kPicX = 33.0f, kPicY = -67.0f, kPicW = 146.0f, kPicH = 102.0f;

// Picture fractions (u, v) to scene units.
juce::Point<float> pic (float u, float v) { return { kPicX + kPicW * u, kPicY + kPicH * v }; }
// Maps the unit square onto the picture: (0, 0) goes to (33, -67) and (1, 1) goes to (179, 35).
const juce::AffineTransform kPicFractions = juce::AffineTransform::scale (kPicW, kPicH).translated (kPicX, kPicY);

// Cow units to scene units.
constexpr float kCowScale = kPicW / 150.0f;
// Uses one scale on both axes, so the cow keeps its proportions. 150 cow units span the picture's
// width, and cow y is scaled by the same 146/150 before moving to the picture's top left.
const juce::AffineTransform kCowUnits = juce::AffineTransform::scale (kCowScale).translated (kPicX, kPicY);

// Flower dots take these colours in turn, by index modulo 4.
constexpr std::array<juce::uint32, 4> kFlowerColours { 0xfffffbf0, 0xfff2d04a, 0xffe58fa6, 0xffffffff };
// Left edges of the four legs, in cow units.
constexpr std::array<float, 4> kCowLegs { 46, 57, 88, 98 };
// Left x of each grass tuft, in cow units.
constexpr std::array<float, 7> kGrassTufts { 44, 55, 66, 86, 97, 112, 120 };

// Draws in cow units mapped through kCowUnits, and the paint order sets the overlaps. Legs go
// first so the body hides their tops. Patches are clipped to the body, the outline comes after the
// patches, and the head follows the neck.
void paintCow (juce::Graphics& g)
{
    const C hide (0xfffbf8f0), black (0xff1f1b1a), pink (0xffeab0a6), ink (0xff2b2018);
    // Takes the path by value and returns a transformed copy.
    const auto cow = [] (juce::Path path) { path.applyTransform (kCowUnits); return path; };
    const auto cowRect = [] (float x, float y, float w, float h) { return R (x, y, w, h).transformedBy (kCowUnits); };

    for (float x : kCowLegs)
    {
        const auto leg = cow (roundedRect ({ x, 66, 6, 20 }, 2));
        fill (g, hide, leg);
        stroke (g, ink, leg, 0.9f);
        // A black band on the bottom 2.4 units of each leg, which runs from y 66 to 86.
        fill (g, black, cowRect (x, 84, 6, 2.4f));
    }

    stroke (g, ink, svg ("M 39,47 Q 33,58 35,70", kCowUnits), 1.1f);
    fill (g, black, cow (ellipse ({ 33, 69, 4, 6 })));

    const auto body = cow (roundedRect ({ 38, 40, 70, 31 }, 13));
    fill (g, hide, body);
    {
        // Scoped so that the clip to the body ends before the body outline and the pink ellipse
        // are drawn.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (body);
        for (const char* patch : { "M 50,38 C 66,36 70,50 60,56 C 52,60 44,52 50,38",
                                   "M 78,50 C 90,44 100,54 94,66 C 86,74 74,62 78,50",
                                   "M 36,56 C 42,54 46,66 40,74 L 34,74 Z" })
            fill (g, black, svg (patch, kCowUnits));
        fill (g, black, cow (ellipse ({ 81.5f, 38, 9, 6 })));
    }
    stroke (g, ink, body, 1.0f);

    fill (g, pink, cow (ellipse ({ 74.5f, 68, 11, 6 })));

    const auto neck = svg ("M 100,44 Q 114,50 116,66 L 106,68 Q 104,58 96,56 Z", kCowUnits);
    fill (g, hide, neck);
    stroke (g, ink, neck, 0.9f);

    auto head = roundedRect ({ 104, 60, 15, 21 }, 6);
    // The rotation pivot (111, 70) is in cow units, because the rotation is applied before
    // kCowUnits.
    head.applyTransform (juce::AffineTransform::rotation (-0.35f, 111, 70).followedBy (kCowUnits));
    fill (g, hide, head);
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (head);
        // Clipped to the head, so this ellipse shows only where it overlaps the head shape.
        fill (g, black, cow (ellipse ({ 100, 57, 12, 10 })));
    }
    stroke (g, ink, head, 0.9f);

    fill (g, pink, cow (ellipse ({ 111, 76, 12, 8 })));
    for (const R spot : { R (113.2f, 79.2f, 1.6f, 1.6f), R (118.2f, 80.2f, 1.6f, 1.6f), R (107.9f, 66.9f, 2.2f, 2.2f) })
        fill (g, ink, cow (ellipse (spot)));

    auto ear = ellipse ({ 98, 58, 8, 4 });
    ear.applyTransform (juce::AffineTransform::rotation (0.5f, 102, 60).followedBy (kCowUnits));
    fill (g, hide, ear);
    stroke (g, ink, ear, 0.8f);

    // The path is already in scene units, so the width is scaled by kCowScale to match. The other
    // strokes here use fixed scene widths.
    stroke (g, C (0xffe9dcc0), svg ("M 104,57 Q 104,52 108,51", kCowUnits), 1.4f * kCowScale);

    // Each tuft adds two subpaths, a three-point blade and a single stroke, built in cow units and
    // transformed once.
    juce::Path grass;
    for (float x : kGrassTufts)
    {
        grass.startNewSubPath (x, 88);
        grass.lineTo (x + 1.5f, 82);
        grass.lineTo (x + 3, 88);
        grass.startNewSubPath (x + 2, 88);
        grass.lineTo (x + 5, 83);
    }
    stroke (g, C (0xff4c7a2c), cow (grass), 0.9f);
}

void paintPainting (juce::Graphics& g)
{
    // Shadow offset 3 right and 4 down from the frame.
    fill (g, C (0x33000000), R (21, -78, 176, 132));
    fill (g, C (0xff6b4529), R (18, -82, 176, 132));
    g.setColour (C (0xff8a5c36));
    g.drawRect (R (20, -80, 172, 128), 1.5f);
    fill (g, C (0xfff6efdc), R (25, -75, 162, 118));

    // Lives until the function ends, so the cow is clipped to the picture as well.
    juce::Graphics::ScopedSaveState saved (g);
    const R picture (kPicX, kPicY, kPicW, kPicH);
    // The picture rectangle is already in whole numbers, so rounding loses nothing.
    g.reduceClipRegion (picture.toNearestInt());

    // The sky fades from the top down to y -5.8, which is v 0.6: -67 + 102 × 0.6.
    g.setGradientFill (linear (C (0xffbcd9ea), { 33, -67 }, C (0xfff3ecd4), { 33, -5.8f }));
    g.fillRect (picture);

    // 0.065 × 146 ≈ 9.5 units; the sun is centred near (152.7, -48.6).
    const float sunRadius = 0.065f * kPicW;
    g.setColour (C (0xccffe9a8));
    g.fillEllipse (R (2 * sunRadius, 2 * sunRadius).withCentre (pic (0.82f, 0.18f)));

    g.setColour (C (0xbbffffff));
    g.fillEllipse (R (0.22f * kPicW, 0.07f * kPicH).withCentre (pic (0.30f, 0.17f)));
    g.fillEllipse (R (0.14f * kPicW, 0.05f * kPicH).withCentre (pic (0.40f, 0.13f)));

    fill (g, C (0xff9cb86a), svg ("M 0,0.5 Q 0.3,0.34 0.6,0.46 Q 0.82,0.38 1,0.44 L 1,1 L 0,1 Z", kPicFractions));

    g.setGradientFill (linear (C (0xff86ad4f), pic (0, 0.58f), C (0xff5f8a35), pic (0, 1)));
    g.fillPath (svg ("M 0,0.62 Q 0.5,0.54 1,0.6 L 1,1 L 0,1 Z", kPicFractions));

    const float trunkWidth = 0.015f * kPicW;
    // Trunk centred at u 0.12 (x ≈ 50.5), starting at v 0.41 (y ≈ -25.2) and 12.2 units tall,
    // under the crown ellipse drawn next.
    fill (g, C (0xff6b4a30), R (pic (0.12f, 0).x - trunkWidth / 2, pic (0, 0.41f).y, trunkWidth, 0.12f * kPicH));
    g.setColour (C (0xff4f7a33));
    g.fillEllipse (R (0.11f * kPicW, 0.14f * kPicH).withCentre (pic (0.12f, 0.38f)));

    // Seeded, so the 40 flowers land in the same places each time, all in the lower meadow at v
    // 0.66..0.98.
    juce::Random rng (7);
    for (int i = 0; i < 40; ++i)
    {
        const float r1 = rng.nextFloat(), r2 = rng.nextFloat();
        g.setColour (C (kFlowerColours[(size_t) (i % 4)]));
        g.fillEllipse (R (1.8f, 1.8f).withCentre (pic (r1, 0.66f + 0.32f * r2)));
    }

    paintCow (g);
}

//==============================================================================
void paintWallPanels (juce::Graphics& g)
{
    // Two identical panels, at x 210 and x 830.
    for (float x : { 210.0f, 830.0f })
    {
        // Shadow 4 units right of and 5 below the board.
        fill (g, C (0x30000000), R (x + 4, -87, 180, 214));

        juce::ColourGradient board (C (0xffcf9252), x, -92, C (0xff9b5f2a), x + 180, 122, false);
        board.addColour (0.5, C (0xffb87736));
        g.setGradientFill (board);
        g.fillRect (R (x, -92, 180, 214));
        g.setColour (C (0xff7a4a22));
        g.drawRect (R (x, -92, 180, 214), 3.0f);

        // Five dark slats 30 units apart. The highlights below sit 2 units inside each slat's left
        // edge.
        for (int i = 0; i < 5; ++i)
            fill (g, C (0xeb151515), roundedRect ({ x + 22 + 30.0f * (float) i, -82, 14, 194 }, 4));
        for (int i = 0; i < 5; ++i)
            fill (g, C (0x26ffffff), R (x + 24 + 30.0f * (float) i, -80, 3, 190));
    }
}

//==============================================================================
// The window onto an evening garden.
constexpr std::array<juce::uint32, 5> kLeafGreens { 0xff5d7a35, 0xff738f40, 0xff4a6528, 0xff86a04c, 0xff3f5a24 };

struct Bird { float x, y, h; };
constexpr std::array<Bird, 6> kBirds {{
    { 540, -40, 8 }, { 562, -54, 6 }, { 590, -30, 7 }, { 520, -70, 5 }, { 604, -72, 4.5f }, { 560, 0, 4 },
}};

// An ellipse 2z wide and 1.6z tall, centred on (cx, cy).
void leaf (juce::Graphics& g, float cx, float cy, float z)
{
    g.fillEllipse (cx - z, cy - 0.8f * z, 2 * z, 1.6f * z);
}

void paintGarden (juce::Graphics& g)
{
    // The same rectangle as the clip that paintWindow sets.
    const R glass (436, -98, 348, 240);
    juce::ColourGradient sky (C (0xffc98a52), 0, -98, C (0xfff6d9a0), 0, 142, false);
    sky.addColour (0.45, C (0xffe9b06a));
    sky.addColour (0.75, C (0xfff0c788));
    g.setGradientFill (sky);
    g.fillRect (glass);

    // A radial glow centred at (530, 112) that fades to transparent 110 units out.
    g.setGradientFill (juce::ColourGradient (C (0xddfff1c8), 530, 112, C (0x00fff1c8), 640, 112, true));
    g.fillEllipse (R (420, 20, 220, 190));

    g.setColour (C (0x66fff4dc));
    for (const R cloud : { R (430, -57, 180, 14), R (570, -77, 140, 14), R (680, -37, 120, 14) })
        g.fillEllipse (cloud);

    g.setColour (C (0xffa9a46a));
    g.fillEllipse (R (400, 112, 260, 56));
    g.fillEllipse (R (600, 116, 260, 50));
    g.setColour (C (0xff8a8a52));
    g.fillEllipse (R (500, 126, 320, 44));

    const C bark (0xff4a3020);
    fill (g, bark, svg ("M 684,146 Q 676,80 690,10 L 700,10 Q 690,80 704,146 Z"));
    // Four branches in one path, stroked round so the branch ends are capped smoothly.
    stroke (g, bark, svg ("M 690,60 Q 650,40 616,22 M 696,40 Q 730,20 766,6 M 694,14 Q 676,-20 662,-40 M 696,12 L 712,-36"),
            3.2f, true);

    // The crown and the small bush share this stream, so the bush's draws continue after the
    // crown's 330.
    juce::Random rng (12);
    for (int i = 0; i < 110; ++i)
    {
        const float r1 = rng.nextFloat(), r2 = rng.nextFloat(), r3 = rng.nextFloat();
        // Taking the square root of a uniform value spreads leaves evenly over the ellipse's area
        // instead of crowding the centre. Centres stay within 92 units across and 62 up or down of
        // (690, -10), and sizes z run 8..20.
        const float a = 6.28f * r1, d = std::sqrt (r2), z = 8 + 12 * r3;
        g.setColour (C (kLeafGreens[(size_t) (i % 5)]).withAlpha ((juce::uint8) 0xd9));
        leaf (g, 690 + 92 * d * std::cos (a), -10 + 62 * d * std::sin (a), z);
    }

    fill (g, C (0xff5b4030), R (482, 70, 4, 72));
    for (int i = 0; i < 30; ++i)
    {
        const float r1 = rng.nextFloat(), r2 = rng.nextFloat(), r3 = rng.nextFloat();
        // The offset of 2 starts the bush's colours two places further along the list.
        g.setColour (C (kLeafGreens[(size_t) ((i + 2) % 5)]).withAlpha ((juce::uint8) 0xb2));
        leaf (g, 484 + 56 * (r1 - 0.5f), 60 + 44 * (r2 - 0.5f), 6 + 7 * r3);
    }

    const C birdInk (0xff2b2018);
    for (const auto& b : kBirds)
    {
        juce::Path bird;
        // Two quadratic curves run from the left wing tip down to (x, y) and out to the right tip,
        // spanning 2h.
        bird.startNewSubPath (b.x - b.h, b.y - 0.3f * b.h);
        bird.quadraticTo (b.x - 0.4f * b.h, b.y - 0.6f * b.h, b.x, b.y);
        bird.quadraticTo (b.x + 0.4f * b.h, b.y - 0.6f * b.h, b.x + b.h, b.y - 0.3f * b.h);
        stroke (g, birdInk, bird, 1.5f, true);
    }

    juce::Path animal;
    animal.addEllipse (618, 15, 10, 7);
    animal.addEllipse (626, 12, 5, 5);
    fill (g, birdInk, animal);

    // The vertical bar is centred on x 610, the middle of the glass, and the two horizontal bars
    // split the glass into three rows.
    for (const R bar : { R (607.5f, -98, 5, 240), R (436, -20, 348, 4), R (436, 62, 348, 4) })
        fill (g, C (0xff5b3a22), bar);

    juce::Path shade;
    // A slanting dark band, 40 units wide, across the left part of the glass.
    shade.addQuadrilateral (456, -98, 496, -98, 446, 142, 406, 142);
    fill (g, C (0x1a000000), shade);
}

void paintWindow (juce::Graphics& g)
{
    // The frame extends 12 units past the glass on the left and right, 10 above and 8 below.
    fill (g, C (0xff5b3a22), roundedRect ({ 424, -108, 372, 258 }, 3));
    {
        juce::Graphics::ScopedSaveState saved (g);
        // Confines the garden to the glass. The save state restores the clip before the sill is
        // drawn.
        g.reduceClipRegion (juce::Rectangle<int> (436, -98, 348, 240));
        paintGarden (g);
    }
    // The sill starts at y 142, the bottom of the glass, and overhangs the frame by 10 units on
    // each side.
    fill (g, C (0xff6b4529), roundedRect ({ 414, 142, 392, 8 }, 2));
}

//==============================================================================
void paintLampAndShelf (juce::Graphics& g)
{
    // The lamp pole runs from y 120 down to 394, the top of the floor fill.
    fill (g, C (0xff8a6a3a), R (56, 120, 4, 274));
    fill (g, C (0xff8a6a3a), ellipse ({ 40, 390, 36, 8 }));
    const auto shade = svg ("M 34,96 L 82,96 L 92,128 L 24,128 Z");
    fill (g, C (0xffd9a75a), shade);
    stroke (g, C (0xff8c5a2c), shade, 1.5f);

    // A shelf on the right, 150 units wide, with a lighter strip just under its top edge.
    fill (g, C (0xff202022), roundedRect ({ 1100, 70, 150, 6 }, 3));
    fill (g, C (0xfff6dcb0), roundedRect ({ 1104, 75, 142, 2.5f }, 1));
}

void paintSillThings (juce::Graphics& g)
{
    const C white (0xfff6f6f2);
    fill (g, white, roundedRect ({ 378, 128, 52, 16 }, 8));
    fill (g, white, ellipse ({ 383, 121, 18, 18 }));
    fill (g, white, ellipse ({ 405, 121, 18, 18 }));

    fill (g, C (0xff2f5fd0), roundedRect ({ 452, 126, 34, 20 }, 3));
    fill (g, C (0xff5a86e8), ellipse ({ 452, 122, 34, 8 }));

    // The arc is drawn before the two rounded blocks at its ends, so the blocks cover its ends.
    stroke (g, C (0xff1a1a1a), svg ("M 742,140 C 742,96 798,96 798,140"), 5.0f);
    fill (g, C (0xff1d1d1d), roundedRect ({ 734, 124, 18, 24 }, 6));
    fill (g, C (0xff1d1d1d), roundedRect ({ 790, 124, 18, 24 }, 6));

    stroke (g, C (0xff222222), svg ("M 812,140 Q 822,132 832,140 Q 842,132 852,140"), 5.0f);

    fill (g, C (0xbfcfe6f2), roundedRect ({ 838, 72, 30, 76 }, 9));
    fill (g, C (0xb33d7fc4), R (842, 98, 22, 26));
    fill (g, C (0xff5fae3c), roundedRect ({ 845, 62, 16, 12 }, 3));
}

void paintFloorAndRug (juce::Graphics& g)
{
    // A floor band from y 394 to 464 across the full width, divided by the two lines below.
    fill (g, C (0xffd9d7d0), R (-200, 394, 1600, 70));
    g.setColour (C (0xffb9b6ad));
    g.drawLine (-200, 418, 1400, 418, 2.0f);
    g.drawLine (-200, 442, 1400, 442, 2.0f);
    // Thirteen slanting seams 150 units apart, each leaning 70 units left as it runs from y 398 to
    // 460.
    for (int i = 0; i <= 12; ++i)
        g.drawLine (-260 + 150.0f * (float) i, 398, -330 + 150.0f * (float) i, 460, 2.0f);

    // A trapezoid that is wider at the bottom, from y 402 to 470.
    const auto rug = svg ("M 170,402 L 1030,402 L 1090,470 L 110,470 Z");
    fill (g, C (0xff9a3b2c), rug);

    // The stripes and diamonds stay clipped to the rug until the function returns.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (rug);
    fill (g, C (0xff2d3a5c), R (100, 402, 1000, 7));
    fill (g, C (0xff2d3a5c), R (100, 454, 1000, 6));
    fill (g, C (0xffe8d9b5), R (100, 410, 1000, 2));
    fill (g, C (0xffe8d9b5), R (100, 450, 1000, 2));

    for (int i = 0; i < 28; ++i)
    {
        const float x = 140 + 34.0f * (float) i;
        juce::Path outer, inner;
        // Each outer diamond is 24 wide and 26 tall, the inner one 10 by 12, and the outers
        // alternate two colours. Centres at x 140 + 34i reach 1058, so the rug's slanted sides
        // trim the end diamonds.
        outer.addQuadrilateral (x, 418, x + 12, 431, x, 444, x - 12, 431);
        inner.addQuadrilateral (x, 425, x + 5, 431, x, 437, x - 5, 431);
        fill (g, C (i % 2 == 0 ? 0xffd9a24a : 0xffe8d9b5), outer);
        fill (g, C (0xff2d3a5c), inner);
    }
}
} // namespace

// The order matters, because each painter covers the ones before it.
void inkBackground (juce::Graphics& g)
{
    paintWall (g);
    paintPainting (g);
    paintWallPanels (g);
    paintWindow (g);
    paintLampAndShelf (g);
    paintSillThings (g);
    paintFloorAndRug (g);
}

juce::Image makeGrainTile()
{
    // Starts cleared to transparent; every pixel is then set.
    juce::Image tile (juce::Image::ARGB, grainTileSize, grainTileSize, true);
    const juce::Image::BitmapData data (tile, juce::Image::BitmapData::writeOnly);
    juce::Random rng (5);
    // Seeded, so the tile is the same on every call. Each pixel is the same brown with an alpha
    // from 0 to 25, written premultiplied by setPixelColour.
    for (int y = 0; y < grainTileSize; ++y)
        for (int x = 0; x < grainTileSize; ++x)
            data.setPixelColour (x, y, juce::Colour ((juce::uint8) 0x5a, (juce::uint8) 0x50, (juce::uint8) 0x40,
                                                     (juce::uint8) rng.nextInt (26)));
    return tile;
}
} // namespace ui
