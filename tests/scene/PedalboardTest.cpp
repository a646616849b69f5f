/*
 * Checks the pedal table and the pedalboard painting against a real processor's parameter tree. It
 * covers the six pedals' order, ids and positions, exact body colours when on and off, that
 * switching one pedal changes pixels only inside its own box, and the arrows between pedals. The
 * fixture sets the on/off parameters and renders the board at its fixed size. It finds a body
 * pixel clear of the random mottling by replaying each pedal's seeded blob geometry.
 */
#include "Palette.h"
#include "Pedalboard.h"
#include "PluginProcessor.h"
#include "RenderFixture.h"

#include <gtest/gtest.h>

namespace
{
class PedalboardTest : public ::testing::Test
{
protected:
    // A fresh processor for each test, so parameter changes made in one test never reach another.
    KelmMarquettProcessor processor;

    void setAll (bool on)
    {
        for (const auto& pedal : kPedals)
            setPedal (pedal.onParamId, on);
    }

    void setPedal (const char* id, bool on)
    {
        // A missing id fails the test but returns only from this helper; the calling test body
        // carries on.
        auto* param = processor.apvts.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        // A normalised 1 or 0 switches the boolean parameter on or off.
        param->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    juce::Image render (bool onPaper = false)
    {
        return kelm::test::renderWith (ui::pedalboardWidth, ui::pedalboardHeight, [&] (juce::Graphics& g)
        {
            // The paper fill is only for the PNGs. Comparisons use the unfilled render, so pixels
            // nothing touches stay transparent.
            if (onPaper)
                g.fillAll (pal2::paper);
            ui::paintPedalboard (g, processor.apvts);
        });
    }

    // A point of pedal i's body clear of the texts and of all six mottling blobs, found from
    // the blob geometry its seed gives.
    static juce::Point<int> plainBodyPoint (int i)
    {
        const float x = ui::pedalLeft (i), w = (float) kPedals[(size_t) i].width;
        // Replays the painter's draws from seed 70 + i in the same order, x, y, then radius for
        // each of six blobs. With pedal 2 the seed is 72.
        juce::Random rng (70 + i);
        std::vector<juce::Point<float>> centres;
        std::vector<float> radii;
        for (int blob = 0; blob < 6; ++blob)
        {
            // Blob centres fall anywhere across the pedal's width and between y 2 and 148.
            const float bx = x + rng.nextFloat() * w, by = 2.0f + 146.0f * rng.nextFloat();
            centres.push_back ({ bx, by });
            radii.push_back (20.0f + 40.0f * rng.nextFloat());
        }
        // Scans rows 50 to 139 and stays 10 units inside each side, away from the texts and the
        // outline.
        for (int py = 50; py < 140; ++py)
            for (int px = (int) x + 10; px < (int) (x + w) - 10; ++px)
            {
                bool clear = true;
                for (size_t b = 0; b < centres.size() && clear; ++b)
                    clear = centres[b].getDistanceFrom ({ px + 0.5f, py + 0.5f }) > radii[b] + 1.5f;
                if (clear)
                    return { px, py };
            }
        // (-1, -1) when no pixel is clear; the caller asserts on it.
        return { -1, -1 };
    }
};
} // namespace

TEST_F (PedalboardTest, TableHoldsTheChainInOrderWithItsLayout)
{
    ASSERT_EQ (kPedals.size(), 6u);
    const char* ids[] { "riotOn", "ydOn", "vizuvOn", "tremOn", "tlOn", "bsOn" };
    const float lefts[] { 12, 208, 564, 720, 876, 1182 };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_STREQ (kPedals[(size_t) i].onParamId, ids[i]);
        EXPECT_NE (processor.apvts.getParameter (ids[i]), nullptr);
        EXPECT_FLOAT_EQ (ui::pedalLeft (i), lefts[i]);
    }
    // The last pedal starts at 1182 and must end exactly at 1422.
    EXPECT_FLOAT_EQ (ui::pedalLeft (5) + (float) kPedals[5].width, 1422.0f);
    EXPECT_STREQ (kPedals[1].name, "Yellow Drive");
    EXPECT_EQ (kPedals[1].colour.getARGB(), 0xffefcf55u);
}

TEST_F (PedalboardTest, PaintsTheSameEveryTimeWithBodiesInTheirColours)
{
    setAll (true);
    const auto first = render();
    // Two renders with the same parameters must match exactly.
    EXPECT_TRUE (kelm::test::samePixels (first, render()));
    kelm::test::writePng (render (true), "pedalboard_all_on");

    setAll (false);
    const auto off = render();
    kelm::test::writePng (render (true), "pedalboard_all_off");

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (kPedals[(size_t) i].name);
        const auto p = plainBodyPoint (i);
        ASSERT_GE (p.x, 0) << "no body point clear of the mottling";
        // An on pedal's body is its colour moved 30% toward paper. An off body takes that colour,
        // multiplies its saturation by 0.45, then moves it 20% toward paper.
        const auto lit = kPedals[(size_t) i].colour.interpolatedWith (pal2::paper, 0.3f);
        const auto faded = lit.withMultipliedSaturation (0.45f).interpolatedWith (pal2::paper, 0.2f);
        EXPECT_EQ (first.getPixelAt (p.x, p.y).getARGB(), lit.getARGB());
        EXPECT_EQ (off.getPixelAt (p.x, p.y).getARGB(), faded.getARGB());
    }
}

TEST_F (PedalboardTest, SwitchingAPedalOffFadesOnlyItsBody)
{
    setAll (true);
    const auto allOn = render();
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (kPedals[(size_t) i].name);
        const auto& pedal = kPedals[(size_t) i];
        setPedal (pedal.onParamId, false);
        const auto oneOff = render();
        // Switched back on before the next pedal, so each pass has exactly one pedal off.
        setPedal (pedal.onParamId, true);

        const float x = ui::pedalLeft (i);
        // The body runs from y 2 and is 146 high; growing it by 4 keeps the outline and its wobble
        // inside the box.
        const auto box = juce::Rectangle<float> (x, 2, (float) pedal.width, 146).expanded (4).getSmallestIntegerContainer();
        int inside = 0, outside = 0;
        for (int y = 0; y < allOn.getHeight(); ++y)
            for (int px = 0; px < allOn.getWidth(); ++px)
                if (allOn.getPixelAt (px, y) != oneOff.getPixelAt (px, y))
                    (box.contains (px, y) ? inside : outside) += 1;
        // Nothing outside the switched pedal's box may change, and inside it more than 100 pixels
        // per unit of width must change.
        EXPECT_EQ (outside, 0);
        EXPECT_GT (inside, pedal.width * 100);

        // The name keeps its full-strength ink: pixels fully covered by a glyph stay the ink.
        const juce::Rectangle<int> nameBox (juce::roundToInt (x + 8), 6, pedal.width - 16, 24);
        int solid = 0;
        // Exact equality with the ink picks only glyph pixels that are fully covered. Antialiased
        // ones mix with the body colour and would rightly change.
        for (int y = nameBox.getY(); y < nameBox.getBottom(); ++y)
            for (int px = nameBox.getX(); px < nameBox.getRight(); ++px)
                if (allOn.getPixelAt (px, y) == pal2::pedalInk)
                {
                    ++solid;
                    EXPECT_EQ (oneOff.getPixelAt (px, y), pal2::pedalInk);
                }
        // Guards against a name box that finds no glyphs and so checks nothing.
        EXPECT_GT (solid, 10);
    }

    for (const char* id : { "riotOn", "vizuvOn", "tlOn" })
        setPedal (id, false);
    kelm::test::writePng (render (true), "pedalboard_some_off");
}

TEST_F (PedalboardTest, ArrowsLinkEachPedalToTheNextButNotAfterTheLast)
{
    setAll (true);
    const auto image = render();
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (kPedals[(size_t) i].name);
        // gapStart is the first whole pixel past the pedal's right edge. The core box starts 4
        // pixels further on and is 7 wide, covering rows 66 to 83.
        const int gapStart = (int) (ui::pedalLeft (i) + (float) kPedals[(size_t) i].width) + 1;
        // The middle of the gap, clear of both wobbling outlines and the shadow.
        const juce::Rectangle<int> core (gapStart + 4, 66, 7, 18);
        int dark = 0;
        for (int y = core.getY(); y < core.getBottom(); ++y)
            for (int x = core.getX(); x < core.getRight(); ++x)
                dark += image.getPixelAt (x, y).getAlpha() > 128 && image.getPixelAt (x, y).getBrightness() < 0.3f ? 1 : 0;
        // Each of the first five gaps needs more than four mostly opaque, dark arrow pixels. After
        // the last pedal, the same area must hold no ink at all.
        if (i < 5)
            EXPECT_GT (dark, 4);
        else
            EXPECT_EQ (kelm::test::countInk (image, core, juce::Colours::transparentBlack, 0), 0);
    }
}
