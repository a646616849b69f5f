// The scene's objects layer and microphone rig, sampled before any inking.

#include "MicRig.h"
#include "RenderFixture.h"
#include "SceneView.h"

#include <gtest/gtest.h>

namespace
{
using ui::SceneView;
using State = SceneView::SceneState;

// Every test renders at this size, so the probes in scene units land on the pixels they are meant
// to.
constexpr int sceneW = 1076, sceneH = 512;

// The objects layer of a 1076 x 512 scene, uninked.
struct Objects
{
    SceneView view;
    // The size is set once at construction; sceneTransform depends on it, so pixelOf and render
    // need it first.
    Objects() { view.setSize (sceneW, sceneH); }

    juce::Image render (const State& state)
    {
        // Only the state changes between renders. paintObjects draws the objects layer alone, with
        // no room and no inking.
        view.state = state;
        return kelm::test::renderWith (sceneW, sceneH, [this] (juce::Graphics& g)
        {
            g.addTransform (view.sceneTransform());
            view.paintObjects (g);
        });
    }

    juce::Point<int> pixelOf (juce::Point<float> scene) const
    {
        const auto p = scene.transformedBy (view.sceneTransform());
        // Floors rather than truncating, so a point just left of or above the origin maps to -1
        // instead of 0.
        return { (int) std::floor (p.x), (int) std::floor (p.y) };
    }

    juce::Rectangle<int> pixelsOf (juce::Rectangle<float> scene) const
    {
        return scene.transformedBy (view.sceneTransform()).getSmallestIntegerContainer();
    }
};

// An amp's group units to scene units: scaled by 0.94 about its centre line on the floor.
juce::Point<float> fromGroup (float c, float p, float x, float y)
{
    // Scales the amp group by 0.94 about x = c and the floor line y = 398, then moves it to x = p.
    // For example, hdAt (80, 400) gives (36.4, 399.88).
    return { p + 0.94f * (x - c), 398.0f + 0.94f * (y - 398.0f) };
}
juce::Point<float> hdAt (float x, float y) { return fromGroup (220.0f, 168.0f, x, y); }
juce::Point<float> mtAt (float x, float y) { return fromGroup (980.0f, 1034.0f, x, y); }

int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Only mostly opaque pixels count, and each colour channel must be within tolerance;
            // alpha itself is not compared with the colour's.
            if (c.getAlpha() > 200 && std::abs (c.getRed() - colour.getRed()) <= tolerance
                && std::abs (c.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (c.getBlue() - colour.getBlue()) <= tolerance)
                ++n;
        }
    return n;
}

TEST (SceneObjects, EachPedalLightFollowsItsOwnFlag)
{
    const juce::Colour lit (0xffff4a2a), unlit (0xff5a1a14);
    const float centres[6] { 505, 545, 585, 625, 665, 705 }; // pedal x + width / 2
    // Pointers to the six flags in pedal order, so the loop can switch one pedal on by its index.
    bool State::* const flags[6] { &State::riotOn, &State::ydOn, &State::vizuvOn,
                                   &State::tremOn, &State::tlOn, &State::bsOn };
    Objects objects;
    // Seven passes, all off and then each pedal alone, so a light wired to the wrong flag shows
    // up.
    for (int on = -1; on < 6; ++on) // -1: all off
    {
        SCOPED_TRACE (on);
        State state;
        for (auto flag : flags)
            state.*flag = false;
        if (on >= 0)
            state.*flags[on] = true;
        const auto image = objects.render (state);
        for (int i = 0; i < 6; ++i)
        {
            const auto p = objects.pixelOf ({ centres[i], 418.0f });
            // Exact colour at each light's centre on y 418, lit only for the one pedal that is
            // switched on.
            EXPECT_EQ (image.getPixelAt (p.x, p.y), i == on ? lit : unlit) << "pedal " << i;
        }
    }
}

TEST (SceneObjects, RugLiesUnderTheChosenAmpOnly)
{
    const juce::Colour rugRed (0xffc0282d);
    Objects objects;
    // In front of each cabinet, between the floor line and the captions.
    const auto leftArea = objects.pixelsOf ({ hdAt (80, 400), hdAt (360, 421) });
    // Both areas span group x 80..360 or 840..1120 and y 400..421. They go through the group
    // scaling into scene units and then into a pixel rectangle that contains them.
    const auto rightArea = objects.pixelsOf ({ mtAt (840, 400), mtAt (1120, 421) });

    struct Case { int focus; bool left, right; };
    // focusAmp 0 picks the left amp and 1 the right; 2 and -1 draw no rug.
    for (const auto& c : { Case { 0, true, false }, Case { 1, false, true }, Case { 2, false, false }, Case { -1, false, false } })
    {
        SCOPED_TRACE (c.focus);
        State state;
        state.focusAmp = c.focus;
        const auto image = objects.render (state);
        // More than 100 rug pixels where a rug is expected and none at all elsewhere, so a faint
        // or partial rug in the wrong place also fails.
        EXPECT_EQ (countNear (image, leftArea, rugRed, 12) > 100, c.left);
        EXPECT_EQ (countNear (image, rightArea, rugRed, 12) > 100, c.right);
        EXPECT_EQ (countNear (image, leftArea, rugRed, 12) == 0, ! c.left);
        EXPECT_EQ (countNear (image, rightArea, rugRed, 12) == 0, ! c.right);
    }
}

// The cabinet size sets the cabinet's outline and, through the cabinet's top, how high the
// head stands: sample points covered only at the larger size.
TEST (SceneObjects, CabinetSizeChangesTheStack)
{
    struct Probe { const char* what; juce::Point<float> at; };
    const Probe hdProbes[] { { "hd head", hdAt (220, 110) }, { "hd cabinet side", hdAt (95, 300) } };
    const Probe mtProbes[] { { "mt head", mtAt (980, 100) }, { "mt cabinet side", mtAt (846, 300) } };

    Objects objects;
    State small, large;
    // The default state draws the small cabinets; size 2 draws the large ones.
    large.hdCabSize = large.mtCabSize = 2;
    const auto smallImage = objects.render (small), largeImage = objects.render (large);
    for (const auto* probes : { hdProbes, mtProbes })
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE (probes[i].what);
            const auto p = objects.pixelOf (probes[i].at);
            // Each probe must be empty at the small size and fully covered at the large one.
            EXPECT_EQ (smallImage.getPixelAt (p.x, p.y).getAlpha(), 0);
            EXPECT_EQ (largeImage.getPixelAt (p.x, p.y).getAlpha(), 255);
        }

    // Out-of-range sizes draw as the nearest table size.
    State tooLarge = large, tooSmall = small;
    tooLarge.hdCabSize = tooLarge.mtCabSize = 7;
    tooSmall.hdCabSize = tooSmall.mtCabSize = -3;
    // Sizes 7 and -3 must give exactly the same pixels as the largest and smallest table sizes.
    EXPECT_TRUE (kelm::test::samePixels (objects.render (tooLarge), largeImage));
    EXPECT_TRUE (kelm::test::samePixels (objects.render (tooSmall), smallImage));
}

TEST (SceneObjects, MicrophoneKindsAreToldApartByTheirGrilles)
{
    const juce::Colour sm57 (0xffa9afb6), ribbon (0xffb8925a), tlmHead (0xffdfe3e7);
    auto rig = [] (int kind)
    {
        // The rig is drawn at x 100, position 0.5 and travel 44 on a transparent 400 x 450 image.
        return kelm::test::renderWith (400, 450, [kind] (juce::Graphics& g) { ui::micRig (g, 100.0f, 0.5f, kind, 44.0f); });
    };
    const int m = 122; // x + position * travel

    struct Case { int kind; juce::Colour left, middle, right; };
    // A default Colour is transparent black, so none means nothing is drawn at that point.
    const juce::Colour none;
    // Each single kind shows only its own grille colour at m. Kind 3 draws three grilles on row
    // 300, 30 pixels apart, each in one single kind's colour.
    const Case cases[] { { 0, none, sm57, none }, { 1, none, ribbon, none }, { 2, none, tlmHead, none },
                         { 3, ribbon, tlmHead, sm57 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        const auto image = rig (c.kind);
        EXPECT_EQ (image.getPixelAt (m - 30, 300), c.left);
        EXPECT_EQ (image.getPixelAt (m, 300), c.middle);
        EXPECT_EQ (image.getPixelAt (m + 30, 300), c.right);
    }

    // Any choice other than SM57, Ribbon or Mix draws the TLM 103.
    const auto tlm = rig (2);
    // Out-of-range kinds must render pixel for pixel as kind 2.
    for (int kind : { 4, -1, 99 })
        EXPECT_TRUE (kelm::test::samePixels (rig (kind), tlm)) << kind;
}
} // namespace
