/*
 * Checks the amp faceplates' own painting against state: the amber frame follows the amp picked in
 * the scene, the MT 15's channel caption follows `mtChannel`, and a powered-off amp's jewel goes
 * dark. `Plates` builds a processor and a `MainView`, then collects the view's direct `FaceView`
 * children in child order. `render` draws one face's `onPaint` alone into a 1100x164 image.
 * `setParameter` moves a parameter and polls the view, so the next render shows the new state. The
 * tests then count pixels that pass a colour test inside fixed regions of those images.
 */
#include "FaceView.h"
#include "MainView.h"
#include "MainViewTestAccess.h"
#include "PluginProcessor.h"
#include "RenderFixture.h"
#include "SceneView.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The main view with its two amp faceplates (its direct face children: the Zodadozi 15's
// first, the MT 15's second).
struct Plates
{
    // The tests rely on child order: index 0 is the first face and 1 the second, and the first
    // test asserts there are exactly two.
    Plates()
    {
        for (auto* child : view.getChildren())
            if (auto* face = dynamic_cast<ui::FaceView*> (child))
                faces.push_back (face);
    }

    // The plate's own painting, without the controls that lie over it.
    juce::Image render (int amp) const
    {
        // Only `onPaint` is called, so controls lying over the plate are not drawn. `faces.at`
        // throws on an index outside the vector.
        return kelm::test::renderWith (1100, 164, [this, amp] (juce::Graphics& g) { faces.at ((size_t) amp)->onPaint (g); });
    }

    void setParameter (const char* id, float plainValue)
    {
        // The caller passes a plain value; `convertTo0to1` maps it into the normalised range that
        // `setValueNotifyingHost` expects.
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
        // Polling makes the view read the changed parameter before the next render; without it the
        // faces could still paint the old state.
        MainViewTestAccess::poll (view);
    }

    void pickAmpInScene (int amp)
    {
        // The lambda returns the first direct `SceneView` child of the view.
        auto* scene = [this]() -> ui::SceneView*
        {
            for (auto* child : view.getChildren())
                if (auto* s = dynamic_cast<ui::SceneView*> (child))
                    return s;
            return nullptr;
        }();
        // This calls the scene's click handler directly, as a click would; the first test also
        // passes -1, which frames neither amp.
        scene->onAmpClicked (amp);
    }

    KelmMarquettProcessor processor;
    MainView view { processor };
    std::vector<ui::FaceView*> faces;
};

// The pixel must be mostly opaque, with red > green > blue and red more than 80 above blue; for
// example, (0xe0, 0x90, 0x30) passes, since 224 - 48 = 176.
bool isAmber (juce::Colour c)
{
    return c.getAlpha() > 0x80 && c.getRed() > c.getGreen() && c.getGreen() > c.getBlue() && c.getRed() - c.getBlue() > 80;
}

// This test uses fixed bounds instead of an ordering; for example, (0xd0, 0xa8, 0x40) passes.
bool isGold (juce::Colour c)
{
    return c.getAlpha() > 0x80 && c.getRed() > 0xb0 && c.getGreen() > 0x90 && c.getBlue() < 0x80;
}

// The area is half-open: pixels from `getX`/`getY` up to but not including `getRight`/`getBottom`
// are tested.
int countWhere (const juce::Image& image, juce::Rectangle<int> area, bool (*test) (juce::Colour))
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

// Left edge of the gold lettering in the area, or -1.
int leftmostGold (const juce::Image& image, juce::Rectangle<int> area)
{
    // Columns are scanned left to right, each from top to bottom, so the first hit is the smallest
    // x of any gold pixel in the area.
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (isGold (image.getPixelAt (x, y)))
                return x;
    return -1;
}

// This is a 6x100 strip (600 pixels) at x 7–12, y 30–129, over the frame's left edge.
const juce::Rectangle<int> kLeftFrameEdge { 7, 30, 6, 100 };
const juce::Rectangle<int> kChannelCaption { 264, 9, 318, 14 };
} // namespace

TEST (Faceplate, TheFrameFollowsTheAmpPickedInTheScene)
{
    const struct
    {
        int picked;
        bool hdFramed, mtFramed;
    } cases[] = { { 1, false, true }, { 0, true, false }, { -1, false, false } };

    Plates plates;
    ASSERT_EQ (plates.faces.size(), 2u);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.picked);
        plates.pickAmpInScene (c.picked);
        for (int amp : { 0, 1 })
        {
            const auto image = plates.render (amp);
            const int amber = countWhere (image, kLeftFrameEdge, isAmber);
            // The strip counts as framed above 150 amber pixels and unframed below 10.
            if (amp == 0 ? c.hdFramed : c.mtFramed)
                EXPECT_GT (amber, 150) << "amp " << amp;
            else
                EXPECT_LT (amber, 10) << "amp " << amp;
        }
    }
}

TEST (Faceplate, TheChannelCaptionFollowsTheMtChannel)
{
    Plates plates;
    const auto clean = plates.render (1);
    plates.setParameter ("mtChannel", 1.0f);
    const auto lead = plates.render (1);
    plates.setParameter ("mtChannel", 0.0f);

    // Setting the channel back must restore the clean plate pixel for pixel.
    EXPECT_TRUE (kelm::test::samePixels (plates.render (1), clean));
    EXPECT_GT (countWhere (lead, kChannelCaption, isGold), 20);
    EXPECT_GT (countWhere (clean, kChannelCaption, isGold), 20);
    // Both are centred: "LEAD CHANNEL" is the shorter text, so it starts further right.
    EXPECT_GT (leftmostGold (lead, kChannelCaption), leftmostGold (clean, kChannelCaption) + 3);
    kelm::test::writePng (clean, "faceplate_mt_clean");
    kelm::test::writePng (lead, "faceplate_mt_lead");
}

// A powered-off amp keeps the jewel's bezel but loses the glow, and its lens goes dark.
TEST (Faceplate, AnAmpSwitchedOffShowsAnUnlitJewel)
{
    const struct
    {
        const char* power;
        int amp;
    } cases[] = { { "hdOn", 0 }, { "mtOn", 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.power);
        // Each case gets fresh `Plates`, so the first case's power change cannot carry into the
        // second.
        Plates plates;
        // Power is switched on explicitly, so the lit image does not depend on the parameter's
        // default.
        plates.setParameter (c.power, 1.0f);
        const auto lit = plates.render (c.amp);
        plates.setParameter (c.power, 0.0f);
        const auto unlit = plates.render (c.amp);

        // The lens is read at (178, 134); the glow is read 24 pixels to its right and the bezel 15
        // pixels above it.
        const auto lensLit = lit.getPixelAt (178, 134), lensUnlit = unlit.getPixelAt (178, 134);
        EXPECT_GT (lensLit.getRed(), 0xc0);
        EXPECT_LT (lensUnlit.getRed(), 0x80);
        EXPECT_LT (lensUnlit.getGreen(), 0x50);

        EXPECT_NE (lit.getPixelAt (178 + 24, 134), unlit.getPixelAt (178 + 24, 134)); // glow
        EXPECT_EQ (unlit.getPixelAt (178, 134 - 15), juce::Colour (0xff2b2b33)); // bezel

        const juce::String name = c.amp == 0 ? "hd" : "mt";
        kelm::test::writePng (lit, "faceplate_" + name + "_lit");
        kelm::test::writePng (unlit, "faceplate_" + name + "_unlit");
    }
}
