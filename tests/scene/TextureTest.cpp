/*
 * Tests for the procedural texture painter and its shipped surfaces. Each test builds a Recipe,
 * often from plainRecipe, and paints it with paint::texture, passing a TextureStats pointer where
 * counts matter. Results are checked as pixel equality or difference counts from the kelm::test
 * helpers, as counts of blobs, strokes, marks, specks and draws, and as shipped constants. Further
 * tests cover the spiral layer's geometry, the bounds of the wobbly outline and the fixed-size
 * backdrop image.
 */
#include "Palette.h"
#include "RenderFixture.h"
#include "Textures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using paint::Layer;
using paint::Recipe;
using paint::Surface;
using paint::TextureStats;

// A small recipe painting nothing but its base and specks unless a test adds to it.
Recipe plainRecipe (int seed = 3)
{
    Recipe r;
    r.seed = seed;
    r.base = juce::Colour (0xff808080);
    // A non-empty palette is required: with the palette cleared, paint::texture returns a null
    // image.
    r.palette = { juce::Colour (0xffff0000), juce::Colour (0xff0000ff) };
    return r;
}

const char* surfaceName (Surface s)
{
    switch (s)
    {
        case Surface::hdTolex: return "texture_hd_tolex";
        case Surface::mtTolex: return "texture_mt_tolex";
        case Surface::hdPanel: return "texture_hd_panel";
        case Surface::mtPanel: return "texture_mt_panel";
    }
    // Reached only for a value outside the four listed enumerators; it gives every path a return
    // value.
    return "";
}

// The surfaces the tests loop over, each with a name in surfaceName.
constexpr Surface kSurfaces[] { Surface::hdTolex, Surface::mtTolex, Surface::hdPanel, Surface::mtPanel };
} // namespace

TEST (Texture, EachSurfaceIsTheSameOnEveryRunAndItsSeedChangesIt)
{
    for (auto surface : kSurfaces)
    {
        SCOPED_TRACE (surfaceName (surface));
        const auto row = paint::surfaceRecipe (surface);
        const auto first = paint::surfaceTexture (surface);
        ASSERT_EQ (first.getWidth(), row.width);
        ASSERT_EQ (first.getHeight(), row.height);
        // Painting the same surface twice must give identical pixels, so the texture depends only
        // on its recipe.
        EXPECT_TRUE (kelm::test::samePixels (first, paint::surfaceTexture (surface)));
        kelm::test::writePng (first, surfaceName (surface));

        auto reseeded = row.recipe;
        // Same size and recipe apart from the seed, so any difference comes from the random
        // stream. For a 100x100 surface, more than 5000 pixels would have to differ.
        reseeded.seed += 1;
        const auto other = paint::texture (row.width, row.height, reseeded);
        // Every mark moves, so most pixels differ.
        EXPECT_GT (kelm::test::countDifferentPixels (first, other), row.width * row.height / 2);
    }
}

TEST (Texture, ShippedSizesPaintTheirCountsOfBlobsStrokesMarksAndSpecks)
{
    struct Case { Surface surface; int blobs, strokes, marks, specks; };
    const Case cases[] {
        { Surface::hdTolex, 19, 51, 0, 4304 },
        { Surface::mtTolex, 19, 51, 0, 4304 },
        { Surface::hdPanel, 15, 35, 30, 3576 },
        { Surface::mtPanel, 15, 35, 26, 3576 },
    };
    // Worked example for hdTolex: 4*19 + 15*51 + 3*0 + 3*4304 = 76 + 765 + 0 + 12912 = 13753 draws
    // expected.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (surfaceName (c.surface));
        const auto row = paint::surfaceRecipe (c.surface);
        TextureStats stats;
        // Only the stats matter here, so the returned image is discarded.
        paint::texture (row.width, row.height, row.recipe, &stats);
        EXPECT_EQ (stats.blobs, c.blobs);
        EXPECT_EQ (stats.strokes, c.strokes);
        EXPECT_EQ (stats.marks, c.marks);
        EXPECT_EQ (stats.specks, c.specks);
        // Blob 4 draws, stroke 7 + 4 passes of 2, dot 3, speck 3.
        EXPECT_EQ (stats.draws, 4 * c.blobs + 15 * c.strokes + 3 * c.marks + 3 * c.specks);
    }
}

TEST (Texture, ShippedRecipesHoldTheirColoursAndStrokeSettings)
{
    const auto hd = paint::surfaceRecipe (Surface::hdTolex).recipe;
    EXPECT_EQ (hd.seed, 21);
    EXPECT_EQ (hd.base.getARGB(), 0xff1f1f21u);
    ASSERT_EQ (hd.palette.size(), 5u);
    EXPECT_EQ (hd.palette[4].getARGB(), 0xff3a3a3cu);
    // The two tolex surfaces slant their strokes at mirrored angles.
    EXPECT_FLOAT_EQ (hd.strokeAngle, 0.4f);
    EXPECT_FLOAT_EQ (paint::surfaceRecipe (Surface::mtTolex).recipe.strokeAngle, -0.4f);

    const auto mtPanel = paint::surfaceRecipe (Surface::mtPanel).recipe;
    EXPECT_EQ (mtPanel.seed, 51);
    ASSERT_EQ (mtPanel.layers.size(), 1u);
    EXPECT_EQ (mtPanel.layers[0].kind, Layer::dot);
    EXPECT_EQ (mtPanel.layers[0].colour.getARGB(), 0xff4a4a4eu);
    EXPECT_FLOAT_EQ (mtPanel.layers[0].alpha, 0.35f);

    // The base shows wherever nothing landed: the tolex corners stay near its colour.
    const auto tolex = paint::surfaceTexture (Surface::hdTolex);
    // A corner pixel is fully opaque, so the base covers the whole image.
    EXPECT_EQ (tolex.getPixelAt (0, 0).getAlpha(), 255);
    // The red channel must lie within 23 of the base's 0x1f (31), i.e. between 8 and 54.
    EXPECT_LT (std::abs ((int) tolex.getPixelAt (5, 5).getRed() - 0x1f), 24);
}

TEST (Texture, SizesWithoutRoomForMarksGetNoneAndBadInputsGiveNoImage)
{
    struct Case { int w, h; float density; int blobs, strokes, specks; };
    // The expected counts fit one speck per 40 pixels, truncated. With these stroke settings they
    // also fit one stroke per 4000 pixels scaled by density. For example, 20000 pixels give 500
    // specks, 2 blobs and 5 × 0.19 = 0.95 strokes, hence none.
    const Case cases[] {
        { 100, 89, 1.0f, 0, 2, 222 },   // 8900 pixels: below one blob
        { 100, 90, 1.0f, 1, 2, 225 },   // 9000 pixels: exactly one blob
        { 6, 6, 1.0f, 0, 0, 0 },        // 36 pixels: no speck
        { 200, 100, 0.19f, 2, 0, 500 }, // 0.95 strokes truncate to none
        { 1, 1, 1.0f, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        auto recipe = plainRecipe();
        recipe.strokeDensity = c.density;
        recipe.strokeLength = 20.0f;
        recipe.strokeWidth = 4.0f;
        TextureStats stats;
        const auto image = paint::texture (c.w, c.h, recipe, &stats);
        // Even a 1x1 image is valid; only a non-positive side or an empty palette yields a null
        // image.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (stats.blobs, c.blobs);
        EXPECT_EQ (stats.strokes, c.strokes);
        EXPECT_EQ (stats.specks, c.specks);
    }

    EXPECT_TRUE (paint::texture (0, 10, plainRecipe()).isNull());
    EXPECT_TRUE (paint::texture (10, 0, plainRecipe()).isNull());
    EXPECT_TRUE (paint::texture (-5, 10, plainRecipe()).isNull());
    auto noColours = plainRecipe();
    noColours.palette.clear();
    EXPECT_TRUE (paint::texture (120, 120, noColours).isNull());
}

TEST (Texture, LayersTakeTheirDrawsInOrderAndEmptyLayersTakeNone)
{
    // A dot layer used by the empty-layer check after the loop.
    const auto dots = Layer { Layer::dot, 12, 6.0f, juce::Colour (0xff202020), 0.0f, 1.0f, 0.8f };

    struct Case { const char* name; int kind; int drawsPerMark; };
    const Case cases[] {
        { "star", Layer::star, 4 },
        { "dot", Layer::dot, 3 },
        { "spiral", Layer::spiral, 3 },
        { "squiggle", Layer::squiggle, 3 },
        { "other kind", 7, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto recipe = plainRecipe();
        recipe.layers = { Layer { c.kind, 5, 8.0f, juce::Colour (0xff000000), 0.2f, 0.8f, 1.0f } };
        TextureStats only, base;
        const auto marked = paint::texture (90, 90, recipe, &only);
        // The same recipe without layers gives the baseline, so the difference in draws isolates
        // the layer. Five star marks, for example, add 20 draws.
        const auto plain = paint::texture (90, 90, plainRecipe(), &base);
        EXPECT_EQ (only.marks, 5);
        EXPECT_EQ (only.draws - base.draws, 5 * c.drawsPerMark);
        EXPECT_GT (kelm::test::countDifferentPixels (marked, plain), 20);
    }

    // A layer of count 0 in front changes nothing that follows it.
    auto withEmpty = plainRecipe();
    withEmpty.layers = { Layer { Layer::star, 0, 8.0f, juce::Colours::black, 0.0f, 1.0f, 1.0f }, dots };
    auto without = plainRecipe();
    without.layers = { dots };
    TextureStats a, b;
    // Identical pixels show that a layer of count 0 neither paints nor shifts the random stream
    // that the dot layer after it draws from.
    EXPECT_TRUE (kelm::test::samePixels (paint::texture (90, 90, withEmpty, &a), paint::texture (90, 90, without, &b)));
    EXPECT_EQ (a.draws, b.draws);
}

TEST (Texture, SpiralEndsAtItsThirtyNinthStep)
{
    // One spiral mark in the middle column of an image too small for blobs or strokes, so
    // its position and size come from the stream's first three draws. Pick a seed whose
    // spiral lies wholly inside the image.
    constexpr int side = 94;
    constexpr float size = 40.0f;
    int seed = 1;
    float x = 0.5f * side, y = 0.0f, z = 0.0f;
    for (;; ++seed)
    {
        juce::Random rng (seed);
        // This draw is consumed without use; x is fixed at the middle column.
        rng.nextFloat();
        // y falls in 8%..92% of the side: a draw of 0.5 gives 47.
        y = (0.08f + 0.84f * rng.nextFloat()) * side;
        // z is size scaled by 0.6..1.4, so between 24 and 56; the loop also demands more than 30.
        z = size * (0.6f + 0.8f * rng.nextFloat());
        // At u = 12 the radius u*z/12 equals z, so the whole spiral stays at least 2 pixels inside
        // the image vertically.
        if (z > 30.0f && y - z > 2.0f && y + z < side - 2.0f)
            break;
    }

    auto recipe = plainRecipe (seed);
    recipe.base = juce::Colours::white;
    recipe.layers = { Layer { Layer::spiral, 1, size, juce::Colours::black, 0.5f, 0.5f, 1.0f } };
    const auto image = paint::texture (side, side, recipe);
    kelm::test::writePng (image, "texture_spiral");

    // A point on the spiral whose radius grows as u*z/12 around (x, y).
    const auto at = [&] (float u) { return juce::Point<float> (x + u * z * std::cos (u) / 12.0f, y + u * z * std::sin (u) / 12.0f); };
    const auto isInked = [&] (juce::Point<float> p)
    {
        const auto px = p.toInt();
        // Ink is any pixel darker than half brightness on the white base.
        return image.getPixelAt (px.x, px.y).getBrightness() < 0.5f;
    };
    // The two probe points must lie more than 6 pixels apart so that inked and blank cannot be the
    // same pixel. With steps of 0.3, u = 11.7 is the 39th step and u = 12 the 40th, which must not
    // be drawn.
    ASSERT_GT ((at (12.0f) - at (11.7f)).getDistanceFromOrigin(), 6.0f);
    EXPECT_TRUE (isInked (at (11.7f)));
    EXPECT_TRUE (isInked (at (6.0f)));
    EXPECT_FALSE (isInked (at (12.0f)));
}

TEST (Texture, WobblyStaysWithinItsAmplitudeOfTheRoundedRectangle)
{
    struct Case { juce::Rectangle<float> area; float corner, amplitude; int seed; int minPoints, maxPoints; };
    const Case cases[] {
        { { 10, 10, 30, 20 }, 4, 0.0f, 1, 24, 24 },          // perimeter under 125: 24 points
        { { 10, 10, 30, 20 }, 4, 3.0f, 1, 24, 24 },
        { { 12, 2, 1076, 160 }, 16, 4.5f, 3, 480, 490 },     // faceplate outline: about 489
        { { 208, 2, 340, 146 }, 14, 2.5f, 41, 185, 192 },    // a pedal: about 189
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        juce::Path rounded;
        rounded.addRoundedRectangle (c.area, c.corner);
        const auto path = paint::wobbly (c.area, c.corner, c.amplitude, c.seed);

        int points = 0;
        float furthest = 0.0f;
        for (juce::Path::Iterator it (path); it.next();)
        {
            // A closePath element carries no point, so it is not counted.
            if (it.elementType == juce::Path::Iterator::closePath)
                continue;
            ++points;
            const juce::Point<float> p (it.x1, it.y1);
            juce::Point<float> nearest;
            // Fills nearest with the closest point on the plain rounded rectangle; the largest
            // such gap is the wobble.
            rounded.getNearestPoint (p, nearest);
            furthest = juce::jmax (furthest, p.getDistanceFrom (nearest));
        }
        EXPECT_GE (points, c.minPoints);
        EXPECT_LE (points, c.maxPoints);
        EXPECT_LE (furthest, c.amplitude + 0.7f); // flattening of the corners adds a little
        if (c.amplitude > 0.0f)
            EXPECT_GT (furthest, 0.3f * c.amplitude);

        EXPECT_TRUE (path == paint::wobbly (c.area, c.corner, c.amplitude, c.seed));
        if (c.amplitude > 0.0f)
            EXPECT_FALSE (path == paint::wobbly (c.area, c.corner, c.amplitude, c.seed + 1));
    }
}

TEST (Texture, BackdropIsOpaquePaperWithAMapleLowerPart)
{
    const auto backdrop = paint::backdropImage();
    ASSERT_EQ (backdrop.getWidth(), 1100);
    ASSERT_EQ (backdrop.getHeight(), 1446);
    EXPECT_TRUE (kelm::test::samePixels (backdrop, paint::backdropImage()));
    kelm::test::writePng (backdrop, "texture_backdrop");

    int translucent = 0;
    // Sampling every third pixel both ways: 367 columns by 482 rows.
    for (int y = 0; y < backdrop.getHeight(); y += 3)
        for (int x = 0; x < backdrop.getWidth(); x += 3)
            translucent += backdrop.getPixelAt (x, y).getAlpha() != 255 ? 1 : 0;
    EXPECT_EQ (translucent, 0);

    // Below y 790 the paper lies under maple at 0xd9; fibres and specks mark a few pixels.
    const auto lower = pal2::paper.overlaidWith (site::maple.withAlpha ((juce::uint8) 0xd9));
    const juce::Rectangle<int> band (0, 800, 1100, 640);
    // The band is 1100 × 640 = 704000 pixels, so fewer than 35200 may count as ink against that
    // blend.
    EXPECT_LT (kelm::test::countInk (backdrop, band, lower, 4), band.getWidth() * band.getHeight() / 20);
    // Between the two washes the page is plain paper.
    const juce::Rectangle<int> page (0, 220, 1100, 280);
    EXPECT_LT (kelm::test::countInk (backdrop, page, pal2::paper, 4), page.getWidth() * page.getHeight() / 20);
    // More than half of the band must differ from plain paper, which shows the maple wash is
    // actually there.
    EXPECT_GT (kelm::test::countInk (backdrop, band, pal2::paper, 4), band.getWidth() * band.getHeight() / 2);
}
