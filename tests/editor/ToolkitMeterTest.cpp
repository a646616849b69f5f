#include "RenderFixture.h"
#include "RepaintRecorder.h"
#include "VUMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST (ToolkitMeter, NeedleAngleAcrossTheScale)
{
    struct Case { float db; float degrees; };
    const Case cases[] = {
        { -100.0f, -48.0f }, { -30.0f, -48.0f }, { -20.0f, -48.0f },   // bottom stop, on the -20 mark
        { 0.0f, 30.58f },                                             // the scale widens towards the top
        { 3.0f, 48.0f }, { 6.0f, 48.0f },                             // top stop, on the +3 mark
        { std::numeric_limits<float>::quiet_NaN(), -48.0f },
        { std::numeric_limits<float>::infinity(), 48.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (ui::VUMeter::needleDegrees (c.db), c.degrees, 0.01f) << c.db;
}

// Where the needle settles for a steady output peak.
TEST (ToolkitMeter, SettledNeedleForSilenceMinusTwelveAndFullScale)
{
    struct Case { float peak; float level; float degrees; };
    const Case cases[] = {
        { 0.0f, -82.0f, -48.0f },
        { std::pow (10.0f, -12.0f / 20.0f), -0.0206f, 30.45f },   // -12 dBFS reads about 0 VU
        { 1.0f, 11.98f, 48.0f },
    };
    for (const auto& c : cases)
    {
        const float target = ui::VUMeter::targetDb (c.peak);
        EXPECT_NEAR (target, c.level, 0.01f) << c.peak;
        EXPECT_NEAR (ui::VUMeter::needleDegrees (target), c.degrees, 0.05f) << c.peak;

        ui::VUMeter meter;
        for (int i = 0; i < 200; ++i)
            meter.followPeak (c.peak);
        EXPECT_NEAR (meter.levelDb, target, 0.001f);
    }
}

TEST (ToolkitMeter, ApproachCoversAQuarterOfTheRemainingDistancePerTick)
{
    ui::VUMeter meter;
    meter.levelDb = -82.0f;
    const float target = ui::VUMeter::targetDb (1.0f);
    const float step = target - meter.levelDb;

    for (int tick = 1; tick <= 9; ++tick)
    {
        meter.followPeak (1.0f);
        const float covered = (meter.levelDb + 82.0f) / step;
        EXPECT_NEAR (covered, 1.0f - std::pow (0.75f, (float) tick), 1.0e-5f) << tick;
        if (tick == 8)
            EXPECT_LT (covered, 0.9f);   // 89.99 %: not yet
        if (tick == 9)
            EXPECT_GT (covered, 0.9f);
    }
}

TEST (ToolkitMeter, InfinitePeakPinsTheNeedleInsteadOfLosingIt)
{
    ui::VUMeter meter;
    for (int i = 0; i < 3; ++i)
    {
        meter.followPeak (std::numeric_limits<float>::infinity());
        EXPECT_FLOAT_EQ (ui::VUMeter::needleDegrees (meter.levelDb), 48.0f);
    }
    for (int i = 0; i < 200; ++i)
        meter.followPeak (0.0f);
    EXPECT_NEAR (meter.levelDb, -82.0f, 0.01f);
}

// The painted needle lies where the mapping says, and the scale numbers stay inside the face:
// a 128 x 64 meter has its pivot at (64, 56) and its scale shortened to 43.75 so that the
// numbers of the top marks fit under the edge.
TEST (ToolkitMeter, PaintedNeedleFollowsTheLevel)
{
    ui::VUMeter meter;
    meter.caption = "HD15 - L";
    meter.setBounds (0, 0, 128, 64);

    for (const float db : { -30.0f, 0.0f, 6.0f })
    {
        meter.levelDb = db;
        const auto image = kelm::test::renderComponent (meter);
        const float a = ui::VUMeter::needleDegrees (db) * 0.017453292f;
        const float d = 0.6f * 43.75f;
        const int x = juce::roundToInt (64.0f + d * std::sin (a)), y = juce::roundToInt (56.0f - d * std::cos (a));
        float darkest = 1.0f;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                darkest = juce::jmin (darkest, image.getPixelAt (x + dx, y + dy).getBrightness());
        EXPECT_LT (darkest, 0.2f) << db << " dB";
        // Nothing but the rim's anti-aliasing in the top row: no number runs off the edge.
        EXPECT_EQ (kelm::test::countInk (image, { 8, 1, 112, 1 }, image.getPixelAt (8, 1), 40), 0);
        kelm::test::writePng (kelm::test::renderComponent (meter, 3.0f),
                              "toolkit-meter-" + juce::String (db, 0).replace ("-", "minus") + "-x3");
    }
}

// A meter ticked at a steady level stops asking for paint once its needle has settled; a
// new level repaints at once. Each repaint covers every pixel that changed, and no more than
// the needle's old and new places.
TEST (ToolkitMeter, RepaintsOnlyWhileTheNeedleVisiblyMoves)
{
    ui::VUMeter meter;
    meter.setBounds (0, 0, 128, 64);
    meter.setVisible (true);
    kelm::test::RepaintRecorder asked (meter);
    auto picture = kelm::test::renderComponent (meter, 2.0f);

    const struct
    {
        const char* name;
        float peak;
        int ticks, lastRepaint;   // the last tick that may ask for paint (-1: none may)
    } steps[] = {
        { "silence: the needle rests on its stop", 0.0f, 60, -1 },
        { "a tone near 0 VU: up, then settled", 0.25f, 90, 45 },
        { "louder", 0.5f, 60, 40 },
        { "the same level again", 0.5f, 30, -1 },
        { "quieter", 0.1f, 90, 45 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        int repaints = 0, lastRepaint = -1;
        for (int tick = 0; tick < step.ticks; ++tick)
        {
            asked.clear();
            meter.followPeak (step.peak);
            if (asked.nothingAsked())
                continue;
            ++repaints;
            lastRepaint = tick;

            const auto next = kelm::test::renderComponent (meter, 2.0f);
            auto area = asked.areas().getBounds();
            EXPECT_LT (area.getWidth() * area.getHeight(), 128 * 64 / 2) << tick;
            for (int y = 0; y < next.getHeight(); ++y)
                for (int x = 0; x < next.getWidth(); ++x)
                    if (next.getPixelAt (x, y) != picture.getPixelAt (x, y))
                        ASSERT_TRUE (asked.areas().containsPoint (juce::Point<int> (x / 2, y / 2))) << x << ", " << y;
            picture = next;
        }
        EXPECT_LE (lastRepaint, step.lastRepaint);
        if (step.lastRepaint >= 0)
            EXPECT_GT (repaints, 0);
    }
}
} // namespace
