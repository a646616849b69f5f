/*
 * Renders the room backdrop through the same scale-and-centre mapping the scene uses, then checks
 * that two renders match pixel for pixel, samples colours at fixed scene points, and confirms the
 * painting stays inside its mat. It also runs the ink filters over the room once and checks the
 * grain tile's size, seed, alpha range and colour. PNGs are written for a person to look at. Each
 * helper derives the mapping from the constants below, so a change to the scene's mapping has to
 * be made here too.
 */
#include "InkFilters.h"
#include "RenderFixture.h"
#include "SceneBackdrop.h"

#include <gtest/gtest.h>

namespace
{
// The scene's own mapping: the 570-unit visible band (y -110..460) fills the height and the
// 1200-unit width is centred.
constexpr int roomW = 1076, roomH = 512;
// With roomH 512 the scale is 512 / 570, about 0.898, so the 570-unit band fills the pixel height
// exactly.
constexpr float k = (float) roomH / 570.0f;
// 1200 x 0.898 is about 1077.9, wider than 1076, so x0 comes out near -0.95 and about a pixel of
// scene is cut off on each side.
constexpr float x0 = ((float) roomW - 1200.0f * k) / 2.0f;

// The y offset 110 x k lifts scene y -110 to pixel row 0, so scene y 460 lands on row 512.
juce::AffineTransform sceneTransform() { return juce::AffineTransform (k, 0, x0, 0, k, 110.0f * k); }

// toInt truncates, so scene (400, 300) maps to about (358.3, 368.3) and samples pixel (358, 368).
juce::Point<int> toPixel (float x, float y)
{
    return juce::Point<float> (x, y).transformedBy (sceneTransform()).toInt();
}

juce::Image renderRoom()
{
    return kelm::test::renderWith (roomW, roomH, [] (juce::Graphics& g)
    {
        g.addTransform (sceneTransform());
        ui::inkBackground (g);
    });
}

// Takes the largest difference in any one channel, alpha included, so each tolerance bounds every
// channel at once.
int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()), std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
}
} // namespace

TEST (Backdrop, RoomIsTheSameOnEveryCallAndHasItsColoursInPlace)
{
    const auto room = renderRoom();
    // Two renders must match exactly, so nothing in the backdrop may vary from one call to the
    // next.
    ASSERT_TRUE (kelm::test::samePixels (room, renderRoom()));
    kelm::test::writePng (room, "backdrop_room");

    struct Sample { const char* what; float x, y; juce::uint32 colour; int tolerance; };
    const Sample samples[] {
        { "washed ochre wall", 400, 300, 0xffe2c779, 20 },
        { "rug between two diamonds", 599, 436, 0xff9a3b2c, 2 },
        { "mat of the painting", 29, 0, 0xfff6efdc, 2 },
        { "frame of the painting", 19.5f, 20, 0xff6b4529, 3 },
        { "window frame", 428, 0, 0xff5b3a22, 2 },
        { "glazing bar", 610, 100, 0xff5b3a22, 2 },
        { "slat of the left panel", 239, 50, 0xff1e1a17, 12 },
        { "blue tin", 469, 138, 0xff2f5fd0, 2 },
        { "floor tile", 300, 400, 0xffd9d7d0, 2 },
    };
    for (const auto& s : samples)
    {
        SCOPED_TRACE (s.what);
        const auto p = toPixel (s.x, s.y);
        const auto c = room.getPixelAt (p.x, p.y);
        EXPECT_LE (distance (c, juce::Colour (s.colour)), s.tolerance) << c.toDisplayString (true);
    }

    // Evening sky through the glass: warm orange.
    const auto sky = toPixel (540, -90);
    const auto glass = room.getPixelAt (sky.x, sky.y);
    // The sky is checked by channel order rather than an exact colour: red above 190, and red
    // above green above blue.
    EXPECT_GT (glass.getRed(), 190);
    EXPECT_GT (glass.getRed(), glass.getGreen());
    EXPECT_GT (glass.getGreen(), glass.getBlue());
}

TEST (Backdrop, PaintingStaysInsideItsPicture)
{
    const auto room = renderRoom();
    // Strips of mat around the picture (33, -67, 146, 102), a pixel clear of both edges.
    const auto matStrip = [] (float x, float y, float w, float h)
    {
        // reduced (1) pulls each strip one pixel in from its edges, so antialiasing where mat
        // meets frame or picture is not counted; the assert below catches a strip that shrinks to
        // nothing.
        return juce::Rectangle<float> (x, y, w, h).transformedBy (sceneTransform()).getSmallestIntegerContainer().reduced (1);
    };
    for (auto strip : { matStrip (25, -75, 8, 118), matStrip (179, -75, 8, 118),
                        matStrip (25, -75, 162, 8), matStrip (25, 35, 162, 8) })
    {
        SCOPED_TRACE (strip.toString());
        ASSERT_FALSE (strip.isEmpty());
        EXPECT_EQ (kelm::test::countInk (room, strip, juce::Colour (0xfff6efdc), 2), 0);
    }
    // Inside, the meadow and the cow are painted: green grass and the white and black hide.
    const auto picture = matStrip (33, -67, 146, 102);
    // More than half the picture's pixels must count as ink against the mat colour at tolerance
    // 24, which a blank or shifted picture would fail.
    EXPECT_GT (kelm::test::countInk (room, picture, juce::Colour (0xfff6efdc), 24), picture.getWidth() * picture.getHeight() / 2);
}

TEST (Backdrop, InkedRoomForALook)
{
    auto room = renderRoom();
    ui::desaturate (room);
    ui::liftToPaper (room, 0.08f);
    const auto lines = ui::pencilLines (room, 0.45f, 0.22f);
    const auto inked = kelm::test::renderWith (roomW, roomH, [&] (juce::Graphics& g)
    {
        g.drawImageAt (room, 0, 0);
        g.drawImageTransformed (lines, juce::AffineTransform::translation (0.7f, 0.5f));
    });
    // More than 1000 pixels of the line layer must hold ink, so the edge pass has to find the
    // room's outlines rather than return an empty layer.
    EXPECT_GT (kelm::test::countInk (lines, lines.getBounds(), juce::Colours::transparentBlack, 0), 1000);
    kelm::test::writePng (inked, "backdrop_room_inked");
}

TEST (Backdrop, GrainTileIsFaintWarmAndAlwaysTheSame)
{
    const auto tile = ui::makeGrainTile();
    ASSERT_EQ (tile.getWidth(), 256);
    ASSERT_EQ (tile.getHeight(), 256);
    EXPECT_TRUE (kelm::test::samePixels (tile, ui::makeGrainTile()));

    juce::Random rng (5);
    // The tile is expected to come from a Random seeded with 5 whose first nextInt (26) is pixel
    // (0, 0)'s alpha, so alphas run from 0 to 25.
    const int firstAlpha = rng.nextInt (26);
    EXPECT_EQ (tile.getPixelAt (0, 0).getAlpha(), firstAlpha);

    int transparent = 0, highest = 0;
    const juce::Image::BitmapData data (tile, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            // Reads the stored premultiplied value straight from the bitmap rather than through
            // getPixelAt, so the comparison below is exact.
            const auto* px = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
            const auto a = px->getAlpha();
            highest = juce::jmax (highest, (int) a);
            transparent += a == 0 ? 1 : 0;
            // Pixels at the top alpha must hold one fixed colour. getPixelARGB premultiplies the
            // expected colour, so stored and expected values match.
            if (a == 25)
                EXPECT_EQ (px->getNativeARGB(), juce::Colour ((juce::uint8) 0x5a, (juce::uint8) 0x50, (juce::uint8) 0x40, (juce::uint8) 25)
                                                    .getPixelARGB().getNativeARGB());
        }
    // The highest alpha must actually reach 25, so the full 0..25 range is in use.
    EXPECT_EQ (highest, 25);
    // One pixel in 26 on average: 2521, give or take five standard deviations.
    EXPECT_NEAR (transparent, 65536 / 26, 250);

    // Tiled over paper at the scene's opacity, for a look.
    kelm::test::writePng (kelm::test::renderWith (512, 256, [&] (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0xfff3ede2));
        // The tile is laid over paper at 0.6 opacity for the PNG only; nothing here is checked.
        g.setTiledImageFill (tile, 0, 0, 0.6f);
        g.fillAll();
    }), "backdrop_grain");
}
