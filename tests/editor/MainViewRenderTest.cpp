// Renders the whole main view for a person to look at, and checks that the glyphs that need
// the embedded face (logo, phase and link toggles) and the build's captions are drawn.
#include "MainViewTestAccess.h"

#include "BuildVariant.h"
#include "Palette.h"
#include "RenderFixture.h"

using kelm::test::MainViewRig;
using A = MainViewTestAccess;

TEST (MainViewRender, WholeViewAtTwoScalesForThreePrograms)
{
    const juce::String build = kelm::kTrueStereoBuild ? "stereo" : "mono";

    for (int program : { 0, 3, 7 })
    {
        KelmMarquettProcessor processor;
        processor.setCurrentProgram (program);
        processor.matchDiffDb = 1.3f;
        MainView view (processor);
        A::poll (view);

        for (float scale : { 0.8f, 0.5f })
        {
            const auto image = kelm::test::renderComponent (view, scale);
            ASSERT_EQ (image.getWidth(), juce::roundToInt (1100 * scale));
            kelm::test::writePng (image, "mainview_" + build + "_program" + juce::String (program) + "_"
                                             + juce::String (juce::roundToInt (scale * 100)));
        }

        if (program == 0)
        {
            // At full size: the logo glyph inside the walnut tile, and the symbols on the
            // phase and link toggles.
            const auto image = kelm::test::renderComponent (view, 1.0f);
            kelm::test::writePng (image, "mainview_" + build + "_program0_100");
            EXPECT_GT (kelm::test::countInk (image, { 24, 18, 20, 20 }, site::walnut, 40), 20);

            auto inkOn = [&image] (juce::Component& c, juce::Rectangle<int> part)
            {
                const auto area = part.translated (c.getX(), c.getY());
                return kelm::test::countInk (image, area, image.getPixelAt (area.getX(), area.getY()), 60);
            };
            auto& phase = A::phaseToggle (view, 0);
            EXPECT_GT (inkOn (phase, { 8, 4, 22, 16 }), 10);
            auto& link = A::linkToggle (view);
            EXPECT_GT (inkOn (link, { 180, 4, 24, 22 }), 10); // the arrows after the text
        }
    }

    // Everything that can appear at once: mix knobs on both sides, synced pedals, the
    // second Yellow Drive channel.
    MainViewRig rig;
    for (auto* id : { "hdMic", "mtMic" })
        rig.set (id, 3.0f);
    for (auto* id : { "tremSync", "tlSync", "ydChannel", "riotOn", "tremOn" })
        rig.set (id, 1.0f);
    rig.tick();
    kelm::test::writePng (kelm::test::renderComponent (*rig.view, 0.8f), "mainview_" + build + "_busy_80");
}
