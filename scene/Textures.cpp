/*
 * Paints procedural textures from one seeded random stream: texture fills a base colour, then lays
 * down soft blobs, bristly strokes, the recipe's mark layers and one-pixel specks, all drawing
 * from one Stream in that fixed order. Because the passes share the stream, the same size and
 * recipe give the same picture, and any change to the draws of an earlier pass moves every later
 * mark. Pass counts grow with the pixel area, and the optional stats record them together with the
 * total number of draws. Surface textures come from a fixed table of four recipes indexed by
 * Surface, and backdropImage builds the paper backdrop from fibres, specks, two washes and a
 * filled band.
 */
#include "Textures.h"

#include "Palette.h"

#include <array>
#include <cmath>

namespace paint
{
namespace
{
// A seeded juce::Random that counts its draws, so a caller can see how much of the stream
// a picture took. Each draw advances the stream by exactly one step.
class Stream
{
public:
    explicit Stream (int seed) : random (seed) {}

    // Every draw adds one to draws, whatever kind of value it returns.
    float next()           { ++draws; return random.nextFloat(); }
    int index (int n)      { ++draws; return random.nextInt (n); }
    bool coin()            { ++draws; return random.nextBool(); }

    std::int64_t draws = 0;

private:
    juce::Random random;
};

juce::PathStrokeType brushStroke (float thickness)
{
    // Curved joints and round ends give soft, brush-like stroke ends.
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// Each blob takes four draws: centre x, centre y, size, colour; recipe.palette must not be empty,
// which texture checks before calling.
void paintBlobs (juce::Graphics& g, Stream& rng, float w, float h, int count, const Recipe& recipe)
{
    for (int i = 0; i < count; ++i)
    {
        const float cx = rng.next() * w;
        const float cy = rng.next() * h;
        const float q = 30.0f + 90.0f * rng.next();
        const auto c = recipe.palette[(size_t) rng.index ((int) recipe.palette.size())];

        // Horizontal radius q of 30 to 120, vertical 0.8 q; the rim at 0.85 of the radius is more
        // opaque than the centre before fading to nothing at the edge.
        fillSoftBlob (g, cx, cy, q, 0.8f * q, c, 0x21, 0.85, 0x38);
    }
}

// Each stroke is four thin, offset passes of one bent quadratic: a dragged, bristly mark.
void paintStrokes (juce::Graphics& g, Stream& rng, float w, float h, int count, const Recipe& recipe)
{
    // Offsets are fractions of the stroke width along the normal, symmetric about the centre line;
    // the outer two passes are drawn at 60% opacity.
    static constexpr std::array<float, 4> passOffsets { -0.42f, -0.14f, 0.14f, 0.42f };
    static constexpr std::array<float, 4> passOpacity { 0.6f, 1.0f, 1.0f, 0.6f };

    for (int i = 0; i < count; ++i)
    {
        const float x = rng.next() * w;
        const float y = rng.next() * h;
        // Angle is strokeAngle plus or minus half of angleJitter.
        const float a = recipe.strokeAngle + (rng.next() - 0.5f) * recipe.angleJitter;
        // Length and width each range from 0.5 to 1.5 times the recipe value.
        const float length = recipe.strokeLength * (rng.next() + 0.5f);
        const auto c = recipe.palette[(size_t) rng.index ((int) recipe.palette.size())];
        const float s = recipe.strokeWidth * (rng.next() + 0.5f);
        // Bend is at most an eighth of the length either way.
        const float bend = 0.25f * length * (rng.next() - 0.5f);

        const float dx = length * std::cos (a), dy = length * std::sin (a);
        // Unit normal to the stroke direction, used to space the passes across the width.
        const float nx = -std::sin (a), ny = std::cos (a);

        for (size_t pass = 0; pass < passOffsets.size(); ++pass)
        {
            const float ox = passOffsets[pass] * s * nx, oy = passOffsets[pass] * s * ny;
            juce::Path path;
            path.startNewSubPath (x - dx / 2 + ox, y - dy / 2 + oy);
            // The control point moves by (bend, -bend) from the centre, the same diagonal whatever
            // the stroke angle.
            path.quadraticTo (x + bend + ox, y - bend + oy, x + dx / 2 + ox, y + dy / 2 + oy);

            // Each pass draws two more values, so one stroke takes 7 + 4 x 2 = 15 draws.
            const float opacity = (0.06f + 0.12f * rng.next()) * passOpacity[pass];
            const float thickness = s * (0.35f + 0.3f * rng.next());
            g.setColour (c.withAlpha (opacity));
            g.strokePath (path, brushStroke (thickness));
        }
    }
}

// Only the star draws from rng, once for its turn; the other kinds use no draws.
void paintMark (juce::Graphics& g, Stream& rng, int kind, float x, float y, float z)
{
    switch (kind)
    {
        case Layer::dot:
            g.fillEllipse (x - 0.35f * z, y - 0.35f * z, 0.7f * z, 0.7f * z);
            return;

        // Eight corners 45 degrees apart, alternating radius z and 0.3 z, measured from straight
        // up, so with turn 0 the first point is directly above (x, y).
        case Layer::star:
        {
            const float turn = 0.3f * rng.next();
            juce::Path star;
            for (int j = 0; j < 8; ++j)
            {
                const float angle = turn + (float) j * juce::MathConstants<float>::pi / 4.0f;
                const float r = (j % 2 == 0) ? z : 0.3f * z;
                const juce::Point<float> corner { x + r * std::sin (angle), y - r * std::cos (angle) };
                if (j == 0)
                    star.startNewSubPath (corner);
                else
                    star.lineTo (corner);
            }
            star.closeSubPath();
            g.fillPath (star);
            return;
        }

        case Layer::spiral:
        {
            // u = 0.3 i counted, not accumulated, so the last point is u = 11.7 on every build.
            juce::Path spiral;
            spiral.startNewSubPath (x, y);
            // Radius is u z / 12, so the last point lies 0.975 z from the centre after about 1.86
            // turns.
            for (int i = 1; i <= 39; ++i)
            {
                const float u = 0.3f * (float) i;
                spiral.lineTo (x + u * z * std::cos (u) / 12.0f, y + u * z * std::sin (u) / 12.0f);
            }
            g.strokePath (spiral, brushStroke (2.2f));
            return;
        }

        // Any kind other than dot, star or spiral is drawn as a squiggle: 20 points over 3.8 z of
        // width, swinging 0.25 z up and down.
        default:
        {
            juce::Path squiggle;
            for (int k = 0; k < 20; ++k)
            {
                const float t = 0.05f * (float) k;
                const juce::Point<float> p { x + 4.0f * z * t, y + 0.25f * z * std::sin (12.0f * t) };
                if (k == 0)
                    squiggle.startNewSubPath (p);
                else
                    squiggle.lineTo (p);
            }
            g.strokePath (squiggle, brushStroke (2.2f));
            return;
        }
    }
}

// Each mark takes three draws, plus one for a star; the return value is the total count of marks
// over all layers.
int paintLayers (juce::Graphics& g, Stream& rng, float w, float h, const std::vector<Layer>& layers)
{
    int marks = 0;
    for (const auto& layer : layers)
    {
        for (int i = 0; i < layer.count; ++i)
        {
            const float f1 = rng.next(), f2 = rng.next(), f3 = rng.next();
            g.setColour (layer.colour.withAlpha (layer.alpha));
            // x stays between the layer's xFrom and xTo fractions of the width; y stays within 8%
            // to 92% of the height.
            const float x = (layer.xFrom + f1 * (layer.xTo - layer.xFrom)) * w;
            const float y = (0.08f + 0.84f * f2) * h;
            // Size ranges from 0.6 to 1.4 times layer.size.
            const float z = layer.size * (0.6f + 0.8f * f3);
            paintMark (g, rng, layer.kind, x, y, z);
            ++marks;
        }
    }
    return marks;
}

// One-pixel light and dark dots; each takes a coin for the shade, then its position.
void paintSpecks (juce::Graphics& g, Stream& rng, float w, float h, int count,
                  juce::Colour light, juce::Colour dark)
{
    for (int i = 0; i < count; ++i)
    {
        // Three draws per speck: shade, x, y.
        g.setColour (rng.coin() ? light : dark);
        const float x = rng.next() * w;
        const float y = rng.next() * h;
        g.fillRect (juce::Rectangle<float> (x, y, 1.0f, 1.0f));
    }
}

// The faceplate recipes, one row per surface, in the order of paint::Surface.
const std::array<SurfaceRecipe, 4>& surfaceTable()
{
    using C = juce::Colour;
    // surfaceRecipe and surfaceTexture index this by the Surface value cast to size_t, so the row
    // order must follow the Surface enumerators; only the last two rows add a dot layer.
    static const std::array<SurfaceRecipe, 4> table {{
        // size        seed base           palette                                                        density length width angle   jitter layers
        { 1076, 160, { 21, C (0xff1f1f21), { C (0xff2a2a2c), C (0xff161617), C (0xff333336), C (0xff1b1b1d), C (0xff3a3a3c) }, 1.2f, 70.0f, 12.0f, 0.4f, 1.6f, {} } },
        { 1076, 160, { 31, C (0xff1b1b1d), { C (0xff232326), C (0xff141415), C (0xff2b2b2e), C (0xff1e1e20), C (0xff303033) }, 1.2f, 70.0f, 12.0f, -0.4f, 1.6f, {} } },
        { 1052, 136, { 41, C (0xffc9c9c4), { C (0xffd6d6d1), C (0xffbcbcb7), C (0xffe0e0dc), C (0xffb2b2ad), C (0xffcfcfca) }, 1.0f, 110.0f, 10.0f, 0.02f, 0.25f,
                       { { Layer::dot, 30, 5.0f, C (0xff8a8a86), 0.0f, 1.0f, 0.25f } } } },
        { 1052, 136, { 51, C (0xff1e1e20), { C (0xff262629), C (0xff18181a), C (0xff2c2c30), C (0xff202023), C (0xff303034) }, 1.0f, 110.0f, 10.0f, -0.02f, 0.25f,
                       { { Layer::dot, 26, 4.0f, C (0xff4a4a4e), 0.0f, 1.0f, 0.35f } } } },
    }};
    return table;
}
} // namespace

juce::Image texture (int width, int height, const Recipe& recipe, TextureStats* stats)
{
    // Nothing sensible can be painted without pixels or without colours to pick from.
    if (width < 1 || height < 1 || recipe.palette.empty())
        return {};

    const float w = (float) width, h = (float) height;
    // The area is computed in 64 bits so large sizes do not overflow int before the divisions.
    const auto pixels = (std::int64_t) width * height;
    // For 1076 x 160 (172160 pixels): 19 blobs, 51 strokes at density 1.2, 4304 specks, 13753
    // draws with no layers.
    const int blobs = (int) (pixels / 9000);
    // jmax keeps a negative density from giving a negative stroke count.
    const int strokes = juce::jmax (0, (int) (recipe.strokeDensity * (double) pixels / 4000.0));
    const int specks = (int) (pixels / 40);

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // One stream shared by every pass below, in call order.
    Stream rng (recipe.seed);

    g.fillAll (recipe.base);
    paintBlobs (g, rng, w, h, blobs, recipe);
    paintStrokes (g, rng, w, h, strokes, recipe);
    const int marks = paintLayers (g, rng, w, h, recipe.layers);
    paintSpecks (g, rng, w, h, specks, juce::Colours::white.withAlpha ((juce::uint8) 0x14),
                 juce::Colours::black.withAlpha ((juce::uint8) 0x14));

    // Not written when the early return above is taken.
    if (stats != nullptr)
        *stats = { blobs, strokes, marks, specks, rng.draws };

    return image;
}

juce::Path wobbly (juce::Rectangle<float> area, float cornerSize, float amplitude, int seed)
{
    juce::Path outline;
    outline.addRoundedRectangle (area, cornerSize);
    const float length = outline.getLength();
    // About one sample every 5 units of perimeter, and never fewer than 24.
    const int n = juce::jmax ((int) (length / 5.0f), 24);

    juce::Random rng (seed);
    // Three random phases make each seed's wobble different; 6.28 spans about one full cycle.
    const float p1 = 6.28f * rng.nextFloat();
    const float p2 = 6.28f * rng.nextFloat();
    const float p3 = 6.28f * rng.nextFloat();

    const auto centre = area.getCentre();
    juce::Path path;
    for (int i = 0; i < n; ++i)
    {
        const float s = length * (float) i / (float) n;
        const auto p = outline.getPointAlongPath (s);
        // Weights sum to 1, so d stays within -1 to 1 and points move at most amplitude in or out.
        const float d = 0.15f * std::sin (0.19f * s + p3)
                      + 0.55f * std::sin (0.021f * s + p1)
                      + 0.3f * std::sin (0.067f * s + p2);
        const auto away = p - centre;
        // Each point moves along the line from the centre; the jmax stops a point at the centre
        // from dividing by zero.
        const auto moved = p + away * (amplitude * d / juce::jmax (away.getDistanceFromOrigin(), 1.0f));
        if (i == 0)
            path.startNewSubPath (moved);
        else
            path.lineTo (moved);
    }
    path.closeSubPath();
    return path;
}

void fillSoftBlob (juce::Graphics& g, float cx, float cy, float rx, float ry, juce::Colour colour,
                   juce::uint8 centreAlpha, double rimPosition, juce::uint8 rimAlpha)
{
    // The gradient is circular with radius rx; when ry is smaller, the ellipse cuts off its top
    // and bottom before they fade out.
    juce::ColourGradient gradient (colour.withAlpha (centreAlpha), cx, cy,
                                   colour.withAlpha ((juce::uint8) 0), cx + rx, cy, true);
    gradient.addColour (rimPosition, colour.withAlpha (rimAlpha));
    g.setGradientFill (gradient);
    g.fillEllipse (cx - rx, cy - ry, 2.0f * rx, 2.0f * ry);
}

void paintWash (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, int seed)
{
    // Own Random, so a wash never disturbs a Stream's draws.
    juce::Random rng (seed);
    for (int i = 0; i < 9; ++i)
    {
        const float cx = area.getX() + rng.nextFloat() * area.getWidth();
        const float cy = area.getY() + rng.nextFloat() * area.getHeight();
        // Radii of 25 to 55% of the width and 50 to 90% of the height, so blobs spill past the
        // area.
        const float rx = area.getWidth() * (0.25f + 0.3f * rng.nextFloat());
        const float ry = area.getHeight() * (0.5f + 0.4f * rng.nextFloat());
        fillSoftBlob (g, cx, cy, rx, ry, colour, 0x09, 0.85, 0x0f);
    }
}

SurfaceRecipe surfaceRecipe (Surface surface)
{
    return surfaceTable()[(size_t) surface];
}

juce::Image surfaceTexture (Surface surface)
{
    const auto& row = surfaceTable()[(size_t) surface];
    return texture (row.width, row.height, row.recipe);
}

juce::Image backdropImage()
{
    const float w = (float) backdropWidth, h = (float) backdropHeight;
    juce::Image image (juce::Image::ARGB, backdropWidth, backdropHeight, true);
    juce::Graphics g (image);
    g.fillAll (pal2::paper);

    // Paper fibres: short bent hairs in every direction.
    Stream rng (77);
    const juce::Colour fibre (0xff8a7a5a);
    for (int i = 0; i < 900; ++i)
    {
        const float x = w * rng.next();
        const float y = h * rng.next();
        const float l = 8.0f + 30.0f * rng.next();
        const float a = 6.28f * rng.next();
        juce::Path hair;
        hair.startNewSubPath (x, y);
        // The control point is shifted by (3, -3) from the midpoint, bending every hair the same
        // way.
        hair.quadraticTo (x + 0.5f * l * std::cos (a) + 3.0f, y + 0.5f * l * std::sin (a) - 3.0f,
                          x + l * std::cos (a), y + l * std::sin (a));
        g.setColour (fibre.withAlpha (0.05f + 0.07f * rng.next()));
        g.strokePath (hair, juce::PathStrokeType (0.7f));
    }

    // One speck per 30 pixels of backdrop area.
    paintSpecks (g, rng, w, h, backdropWidth * backdropHeight / 30,
                 juce::Colours::white.withAlpha ((juce::uint8) 0x0f), juce::Colour (0x0f6a5a40));

    // Washes cover bands from y 56 to 130 and from 648 to 790.
    paintWash (g, { 0.0f, 56.0f, w, 74.0f }, site::walnut, 1);
    paintWash (g, { 0.0f, 648.0f, w, 142.0f }, site::lamp, 2);

    g.setColour (site::maple.withAlpha ((juce::uint8) 0xd9));
    // The band starts where the lower wash ends, at y 790, and is 656 tall.
    g.fillRect (0.0f, 790.0f, w, 656.0f);
    return image;
}
} // namespace paint
