/*
 * Feeds small hand-built images through desaturate, liftToPaper and pencilLines and compares the
 * pixels with values worked out by hand. It then runs the three filters in the scene's order on a
 * real texture and writes the results as PNGs. The first two filters change an image in place.
 * pencilLines reads its source and returns a separate, same-sized ARGB layer of edge ink. The
 * helpers build solid images, read raw premultiplied values and look for any visible pixel.
 */
#include "InkFilters.h"
#include "RenderFixture.h"
#include "Textures.h"

#include <gtest/gtest.h>

namespace
{
juce::Image imageOf (int w, int h, juce::Colour fill = juce::Colours::transparentBlack)
{
    // The image is created cleared, so every pixel starts transparent; the fill then covers the
    // whole bounds.
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), fill);
    return image;
}

// Stored (premultiplied) pixel value.
juce::uint32 stored (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // getPixelAt would un-premultiply, so any expected value compared with this must be
    // premultiplied as well.
    return reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getNativeARGB();
}

bool fullyTransparent (const juce::Image& image)
{
    // Returns at the first pixel with any alpha; an image with no pixels counts as transparent.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace

TEST (InkFilter, DesaturateKeepsNinetyPercentOfTheColour)
{
    struct Case { const char* name; juce::uint32 in, out; };
    const Case cases[] {
        { "grey stays grey", 0xff808080, 0xff808080 },
        { "transparent stays", 0x00000000, 0x00000000 },
        // m = 0.3; r = 0.3 + 0.7 * 0.9 = 0.93 -> 237, g = b = 0.3 - 0.3 * 0.9 = 0.03 -> 8
        { "red", 0xffff0000, 0xffed0808 },
        // m = 0.11; b = 0.11 + 0.89 * 0.9 = 0.911 -> 232, r = g = 0.011 -> 3
        { "blue", 0xff0000ff, 0xff0303e8 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Runs on both a 1x1 and a 2x2 image, so a filter that treats single pixels or image edges
        // differently is still caught.
        for (int side : { 1, 2 })
        {
            auto image = imageOf (side, side, juce::Colour (c.in));
            ui::desaturate (image);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    EXPECT_EQ (image.getPixelAt (x, y).getARGB(), c.out) << juce::String::toHexString ((int) image.getPixelAt (x, y).getARGB());
        }
    }

    // A translucent pixel keeps its alpha and stays red.
    auto translucent = imageOf (1, 1, juce::Colour (0x80ff0000));
    ui::desaturate (translucent);
    const auto c = translucent.getPixelAt (0, 0);
    // The 0x80 alpha is stored premultiplied and un-premultiplied on reading, so the colour
    // channels are held to ranges rather than exact values.
    EXPECT_EQ (c.getAlpha(), 0x80);
    EXPECT_GT (c.getRed(), 220);
    EXPECT_LT (c.getGreen(), 16);
}

TEST (InkFilter, LiftToPaperBlendsTowardPaperAndKeepsAlpha)
{
    struct Case { const char* name; juce::uint32 in; float amount; juce::uint32 out; };
    const Case cases[] {
        // p = round(0.08 * 255) = 20; the framework's tween floors: 255 + (243 - 255) * 20 / 256 -> 254
        { "white by 0.08", 0xffffffff, 0.08f, 0xfffefdfc },
        // black: 0 + 243 * 15 / 256 = 14.2 -> 14, 238 -> 13, 226 -> 13
        { "black by 0.06", 0xff000000, 0.06f, 0xff0e0d0d },
        { "none", 0xff123456, 0.0f, 0xff123456 },
        { "all the way", 0xff123456, 1.0f, 0xfff3eee2 },
        { "transparent stays", 0x00000000, 0.5f, 0x00000000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto image = imageOf (2, 2, juce::Colour (c.in));
        ui::liftToPaper (image, c.amount);
        // Reads pixel (1, 1), the far corner of the 2x2 image, so the whole image has to be
        // filtered and not just the first pixel or row.
        EXPECT_EQ (image.getPixelAt (1, 1).getARGB(), c.out) << juce::String::toHexString ((int) image.getPixelAt (1, 1).getARGB());
    }

    auto translucent = imageOf (1, 1, juce::Colour (0x66204060));
    ui::liftToPaper (translucent, 0.3f);
    // Only the alpha is checked here, because the colour channels pass through premultiplied
    // rounding.
    EXPECT_EQ (translucent.getPixelAt (0, 0).getAlpha(), 0x66);
}

TEST (InkFilter, PencilLinesNeedAtLeastThreeByThree)
{
    for (auto [w, h] : { std::pair { 1, 1 }, { 2, 2 }, { 2, 7 }, { 9, 2 } })
    {
        SCOPED_TRACE (juce::String (w) + "x" + juce::String (h));
        const auto source = imageOf (w, h, juce::Colours::black);
        // Strength 1 and threshold 0 would ink any gradient at all, so a transparent result shows
        // that images this small are skipped outright.
        const auto lines = ui::pencilLines (source, 1.0f, 0.0f);
        ASSERT_EQ (lines.getWidth(), w);
        ASSERT_EQ (lines.getHeight(), h);
        EXPECT_EQ (lines.getFormat(), juce::Image::ARGB);
        EXPECT_TRUE (fullyTransparent (lines));
    }
    // A null source gives a null image back, not an empty one.
    EXPECT_TRUE (ui::pencilLines (juce::Image(), 0.5f, 0.2f).isNull());
}

TEST (InkFilter, PencilLineOfOneEdgeHasTheStrengthAndFirstRandomOfSeedNine)
{
    // 3x3: the left column opaque black (luminance 0), the rest transparent (0.92). At the
    // centre gx = 4 x 0.92 - 0 = 3.68 and gy = 0, far above the threshold.
    auto source = imageOf (3, 3);
    source.clear ({ 0, 0, 1, 3 }, juce::Colours::black);
    const auto lines = ui::pencilLines (source, 0.6f, 0.2f);

    const float r = juce::Random (9).nextFloat();
    // Only the centre pixel passes the threshold, so it takes the generator's first draw: alpha =
    // strength x (0.75 + 0.25 r) x 255, rounded.
    const auto alpha = (juce::uint8) juce::roundToInt (0.6f * (0.75f + 0.25f * r) * 255.0f);
    // Compared through the raw stored value, so the expected colour is premultiplied by
    // getPixelARGB.
    EXPECT_EQ (stored (lines, 1, 1), juce::Colour (0xff3a3f4f).withAlpha (alpha).getPixelARGB().getNativeARGB());

    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            if (x != 1 || y != 1)
                EXPECT_EQ (lines.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

TEST (InkFilter, PencilLinesFollowOutlinesOnly)
{
    // An opaque 6x6 square in a transparent 12x12 image.
    auto source = imageOf (12, 12);
    source.clear ({ 3, 3, 6, 6 }, juce::Colour (0xff4060a0));
    const auto before = source.createCopy();
    const float strength = 0.45f;
    const auto lines = ui::pencilLines (source, strength, 0.22f);

    // The source must come back unchanged, and a second call must give identical lines, so the
    // random jitter repeats exactly.
    EXPECT_TRUE (kelm::test::samePixels (source, before));
    EXPECT_TRUE (kelm::test::samePixels (lines, ui::pencilLines (source, strength, 0.22f)));

    int inked = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
        {
            const int a = lines.getPixelAt (x, y).getAlpha();
            const bool border = x == 0 || y == 0 || x == 11 || y == 11;
            // The square covers 3..8. Pixels 5..6 are at least two from every edge of it, so their
            // 3x3 neighbourhoods see no gradient.
            const bool interior = x >= 5 && x <= 6 && y >= 5 && y <= 6;
            // Ink may appear only within one pixel of the outline (2..9 on both axes) and never on
            // the image border.
            const bool nearOutline = x >= 2 && x <= 9 && y >= 2 && y <= 9 && ! interior;
            if (border || interior || ! nearOutline)
                EXPECT_EQ (a, 0) << x << "," << y;
            // No pixel may exceed the strength: 0.45 x 255 rounds to 115.
            EXPECT_LE (a, juce::roundToInt (strength * 255.0f));
            inked += a > 0 ? 1 : 0;
        }
    EXPECT_GE (inked, 24); // both sides of every edge of the square
}

TEST (InkFilter, FiltersLeaveEmptyImagesEmptyAndWeakEdgesFaint)
{
    auto empty = imageOf (16, 10);
    ui::desaturate (empty);
    ui::liftToPaper (empty, 0.08f);
    EXPECT_TRUE (fullyTransparent (empty));
    // A transparent image has no gradient, so the line layer comes back empty as well.
    EXPECT_TRUE (fullyTransparent (ui::pencilLines (empty, 0.6f, 0.2f)));

    // A step of luminance 0.06 on an opaque ground: gx = 4 x 0.06 = 0.24, just above 0.22, so
    // the alpha is 0.45 x 0.028 x (0.75..1): two or three steps of 255.
    auto step = imageOf (6, 5, juce::Colour::fromFloatRGBA (0.5f, 0.5f, 0.5f, 1.0f));
    step.clear ({ 3, 0, 3, 5 }, juce::Colour::fromFloatRGBA (0.56f, 0.56f, 0.56f, 1.0f));
    const auto lines = ui::pencilLines (step, 0.45f, 0.22f);
    // (2, 2) is the pixel just left of the step at x 3.
    const int a = lines.getPixelAt (2, 2).getAlpha();
    EXPECT_GE (a, 2);
    EXPECT_LE (a, 3);
    // Pixel (1, 2) is two columns from the step, outside the 3x3 neighbourhood, so it must stay
    // clear.
    EXPECT_EQ (lines.getPixelAt (1, 2).getAlpha(), 0);
}

TEST (InkFilter, InkedTextureLooksDrawn)
{
    // The three filters in the scene's order on a real picture, for a person to look at.
    auto image = paint::surfaceTexture (paint::Surface::hdPanel);
    const auto before = image.createCopy();
    ui::desaturate (image);
    ui::liftToPaper (image, 0.06f);
    const auto lines = ui::pencilLines (image, 0.6f, 0.2f);
    // Desaturating and lifting must change more than half of the texture's pixels, showing that
    // the filters reached the real image.
    EXPECT_GT (kelm::test::countDifferentPixels (before, image), image.getWidth() * image.getHeight() / 2);
    EXPECT_TRUE (kelm::test::samePixels (lines, ui::pencilLines (image, 0.6f, 0.2f)));
    kelm::test::writePng (image, "ink_panel_lifted");
    kelm::test::writePng (lines, "ink_panel_lines");
}
