// The studio scene component: cached layers, click and link handling, rebuild rules and
// the degenerate sizes.

#include "RenderFixture.h"
#include "SceneView.h"

#include <gtest/gtest.h>

namespace
{
using ui::SceneView;
using State = SceneView::SceneState;

constexpr int sceneW = 1076, sceneH = 512; // the scene's size in the main view

juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> pos)
{
    // Time zero serves as both the event time and the mouse-down time. The component is both the
    // event and the origin target, and the click count is 1.
    const auto now = juce::Time();
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, pos, now, 1, false };
}

// An integer overload, so tests can pass pixel positions directly.
juce::MouseEvent eventAt (juce::Component& c, int x, int y) { return eventAt (c, juce::Point<int> (x, y).toFloat()); }

// A scene of the main view's size that records amp clicks and link openings.
struct Scene
{
    SceneView view;
    std::vector<int> clicks;
    juce::StringArray opened;

    explicit Scene (int w = sceneW, int h = sceneH)
    {
        view.setSize (w, h);
        // The callbacks only record what they receive, and tests check the amp indices and opened
        // addresses afterwards.
        view.onAmpClicked = [this] (int amp) { clicks.push_back (amp); };
        // toString (false) leaves out the URL's GET parameters, so the recorded address can be
        // compared as text.
        view.openLink = [this] (const juce::URL& url) { opened.add (url.toString (false)); };
    }

    // renderComponent paints the view, which builds or reuses its cached room and objects layers.
    juce::Image render() { return kelm::test::renderComponent (view); }

    // The component pixel of a scene point.
    juce::Point<int> pixelOf (float x, float y) const
    {
        auto p = juce::Point<float> (x, y).transformedBy (view.sceneTransform());
        // Floors, so a scene point maps to the pixel that contains it.
        return { (int) std::floor (p.x), (int) std::floor (p.y) };
    }
};

TEST (SceneView, SameStateDrawsSamePixels)
{
    Scene a, b;
    b.view.state.hdMic = a.view.state.hdMic = 3;
    b.view.state.riotOn = a.view.state.riotOn = true;
    // Two separate views with the same state, so nothing cached in one view can hide a difference.
    const auto first = a.render(), second = b.render();

    EXPECT_TRUE (kelm::test::samePixels (a.view.roomLayer(), b.view.roomLayer()));
    EXPECT_TRUE (kelm::test::samePixels (a.view.objectsLayer(), b.view.objectsLayer()));
    EXPECT_TRUE (kelm::test::samePixels (first, second));

    // Painting again with nothing changed rebuilds neither layer and draws the same.
    EXPECT_TRUE (kelm::test::samePixels (first, a.render()));
    // Each counter stays at one although a was rendered twice.
    EXPECT_EQ (a.view.roomBuilds(), 1);
    EXPECT_EQ (a.view.objectsBuilds(), 1);
}

// Renders a handful of states for review (room, objects layer and whole scene into the
// build folder's renders/) and checks that a state change redraws the objects, not the room.
TEST (SceneView, StateChangesRebuildOnlyTheObjectsAndResizesBoth)
{
    struct Case { const char* name; std::function<void (State&)> change; };
    const Case cases[] {
        { "mt-chosen",     [] (State& s) { s.focusAmp = 1; } },
        { "cabs-2x12-4x12", [] (State& s) { s.hdCabSize = 1; s.mtCabSize = 2; } },
        { "cabs-4x12-1x12", [] (State& s) { s.hdCabSize = 2; s.mtCabSize = 0; } },
        { "pedals-all-on", [] (State& s) { s.riotOn = s.ydOn = s.vizuvOn = s.tremOn = s.tlOn = s.bsOn = true; } },
        { "pedals-all-off", [] (State& s) { s.riotOn = s.ydOn = s.vizuvOn = s.tremOn = s.tlOn = s.bsOn = false; } },
        { "mics-moved",    [] (State& s) { s.hdMic = 3; s.hdMicPos = 1.0f; s.mtMic = 1; s.mtMicPos = 0.0f; } },
        { "mics-tlm-sm57", [] (State& s) { s.hdMic = 2; s.mtMic = 0; s.mtMicPos = 1.0f; } },
        { "hd-off-mt-cab-off", [] (State& s) { s.hdOn = false; s.mtCab = false; } },
    };

    Scene scene;
    kelm::test::writePng (scene.render(), "scene-default");
    kelm::test::writePng (scene.view.roomLayer(), "scene-room");
    kelm::test::writePng (scene.view.objectsLayer(), "scene-objects-default");
    // createCopy, because a juce::Image shares its pixel data and the live layer is redrawn when
    // it is rebuilt.
    const auto defaultObjects = scene.view.objectsLayer().createCopy();

    int builds = scene.view.objectsBuilds();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from the default state, so it differs from the default objects layer
        // only by its own change.
        scene.view.state = State();
        c.change (scene.view.state);
        const auto image = scene.render();
        // Exactly one objects rebuild per state change, never none and never two.
        EXPECT_EQ (scene.view.objectsBuilds(), ++builds);
        EXPECT_GT (kelm::test::countDifferentPixels (scene.view.objectsLayer(), defaultObjects), 0);
        kelm::test::writePng (image, juce::String ("scene-") + c.name);
        kelm::test::writePng (scene.view.objectsLayer(), juce::String ("scene-objects-") + c.name);
    }
    // The room layer was built once for the whole loop; state changes never redraw it.
    EXPECT_EQ (scene.view.roomBuilds(), 1);

    // A new size redraws both layers at that size.
    scene.view.setSize (800, 380);
    scene.render();
    EXPECT_EQ (scene.view.roomBuilds(), 2);
    // Resizing rebuilds each layer once, at the new size.
    EXPECT_EQ (scene.view.objectsBuilds(), builds + 1);
    EXPECT_EQ (scene.view.roomLayer().getBounds(), juce::Rectangle<int> (800, 380));
    EXPECT_EQ (scene.view.objectsLayer().getBounds(), juce::Rectangle<int> (800, 380));
}

TEST (SceneView, MicPositionsWithinATenThousandthDoNotRebuild)
{
    struct Case { const char* name; std::function<void (State&)> change; bool rebuilds; };
    const Case cases[] {
        { "hd position +0.00009", [] (State& s) { s.hdMicPos += 0.00009f; }, false },
        { "mt position -0.00009", [] (State& s) { s.mtMicPos -= 0.00009f; }, false },
        { "hd position +0.0002",  [] (State& s) { s.hdMicPos += 0.0002f; },  true },
        { "mt position +0.01",    [] (State& s) { s.mtMicPos += 0.01f; },    true },
        { "focus",                [] (State& s) { s.focusAmp = 1; },         true },
        { "mt mic",               [] (State& s) { s.mtMic = 2; },            true },
        { "hd cab size",          [] (State& s) { s.hdCabSize = 2; },        true },
        { "mt cab",               [] (State& s) { s.mtCab = false; },        true },
        { "hd power",             [] (State& s) { s.hdOn = false; },         true },
        { "tremolo",              [] (State& s) { s.tremOn = true; },        true },
        { "reverb",               [] (State& s) { s.bsOn = false; },         true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh scene for each case, so every case starts with exactly one build of each layer.
        Scene scene (200, 100); // small: only the rebuild rule matters here
        scene.render();
        c.change (scene.view.state);
        scene.render();
        // Mic moves under 0.0001 leave the objects layer alone. A move of 0.0002 or any other
        // state change rebuilds it once.
        EXPECT_EQ (scene.view.objectsBuilds(), c.rebuilds ? 2 : 1);
        EXPECT_EQ (scene.view.roomBuilds(), 1);
    }
}

// At 1076 x 512 the scale is 512/570 and the scene is centred: pixel 376 lies at scene
// x 419.65, 377 at 420.76, 699 at 779.23 and 700 at 780.35.
TEST (SceneView, ClicksLeftAndRightOfTheMiddlePickTheAmps)
{
    struct Case { int x; int expected; };
    // Pixels 0..376 pick amp 0, 700..1075 pick amp 1, and 377..699 pick nothing, on the top,
    // middle and bottom rows alike.
    const Case cases[] { { 0, 0 }, { 376, 0 }, { 377, -1 }, { 538, -1 }, { 699, -1 }, { 700, 1 }, { 1075, 1 } };
    for (int y : { 0, 250, 511 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (y));
            // A new scene for each click, so each case sees only its own callbacks.
            Scene scene;
            scene.view.mouseDown (eventAt (scene.view, c.x, y));
            if (c.expected < 0)
                EXPECT_TRUE (scene.clicks.empty());
            else
                EXPECT_EQ (scene.clicks, std::vector<int> { c.expected });
            // A click outside the link never opens it.
            EXPECT_TRUE (scene.opened.isEmpty());
        }

    SceneView bare; // no callback set: a click does nothing
    bare.setSize (sceneW, sceneH);
    bare.mouseDown (eventAt (bare, 10, 10));
}

TEST (SceneView, CreditLinkHoversAndOpensTheAddress)
{
    Scene scene;
    const auto link = SceneView::kSiteLink;
    // kSiteLink is in scene units, and pixelOf maps its centre into the component.
    const auto centre = scene.pixelOf (link.getCentreX(), link.getCentreY());
    // Just inside the 4-unit margin round the link, and just outside it.
    const auto marginInside = scene.pixelOf (link.getX() - 3.0f, link.getCentreY());
    // Six units left of the link is beyond the 4-unit margin.
    const auto outside = scene.pixelOf (link.getX() - 6.0f, link.getCentreY());

    const auto plain = scene.render();
    scene.view.mouseMove (eventAt (scene.view, centre.toFloat()));
    EXPECT_TRUE (scene.view.isLinkHovered());
    EXPECT_TRUE (scene.view.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    const auto hovered = scene.render();
    kelm::test::writePng (hovered, "scene-link-hover");

    // Hovering changes the link's colour and adds the underline, nothing else.
    const auto linkPixels = link.expanded (4.0f).transformedBy (scene.view.sceneTransform()).getSmallestIntegerContainer().expanded (1);
    // More than 50 pixels must change, so a hover that redraws nothing fails.
    EXPECT_GT (kelm::test::countDifferentPixels (plain, hovered), 50);
    // Every pixel outside the link's rectangle must stay the same. That rectangle is the link plus
    // its 4-unit margin, mapped to pixels and grown by one more pixel for antialiasing. The ASSERT
    // stops at the first changed pixel.
    for (int y = 0; y < plain.getHeight(); ++y)
        for (int x = 0; x < plain.getWidth(); ++x)
            if (! linkPixels.contains (x, y))
                ASSERT_EQ (plain.getPixelAt (x, y), hovered.getPixelAt (x, y)) << x << ", " << y;

    scene.view.mouseMove (eventAt (scene.view, marginInside.toFloat()));
    EXPECT_TRUE (scene.view.isLinkHovered());
    scene.view.mouseMove (eventAt (scene.view, outside.toFloat()));
    EXPECT_FALSE (scene.view.isLinkHovered());
    EXPECT_TRUE (scene.view.getMouseCursor() == juce::MouseCursor::NormalCursor);

    scene.view.mouseMove (eventAt (scene.view, centre.toFloat()));
    // mouseExit clears the hover, and the next render must match the plain one exactly.
    scene.view.mouseExit (eventAt (scene.view, 0, 0));
    EXPECT_FALSE (scene.view.isLinkHovered());
    EXPECT_TRUE (kelm::test::samePixels (scene.render(), plain));

    // A click on the link or its margin opens the page and is never an amp click.
    scene.view.mouseDown (eventAt (scene.view, centre.toFloat()));
    // A click in the margin opens the page as well; both clicks count as link clicks and neither
    // as an amp click.
    scene.view.mouseDown (eventAt (scene.view, marginInside.toFloat()));
    ASSERT_EQ (scene.opened.size(), 2);
    EXPECT_EQ (scene.opened[0], SceneView::creditAddress());
    EXPECT_EQ (scene.opened[1], SceneView::creditAddress());
    EXPECT_TRUE (scene.clicks.empty());
    // The visible credit text carries no scheme, and the full address ends with that text.
    EXPECT_FALSE (SceneView::creditText().contains ("://"));
    EXPECT_TRUE (SceneView::creditAddress().endsWith (SceneView::creditText()));
}

TEST (SceneView, SceneWithoutHeightPaintsAndMapsNothing)
{
    Scene scene (sceneW, 0);
    // paint is called straight onto a 40 x 40 image, since a view with no height gives
    // renderComponent nothing to draw into.
    const auto image = kelm::test::renderWith (40, 40, [&] (juce::Graphics& g) { scene.view.paint (g); });
    EXPECT_EQ (kelm::test::countInk (image, image.getBounds(), juce::Colours::transparentBlack, 0), 0);
    // Neither layer is built at zero height.
    EXPECT_EQ (scene.view.roomBuilds(), 0);
    EXPECT_EQ (scene.view.objectsBuilds(), 0);

    // Moves and clicks across both amp areas and the middle must neither hover the link nor call
    // back.
    for (int x : { 0, 376, 538, 700 })
    {
        scene.view.mouseMove (eventAt (scene.view, x, 0));
        scene.view.mouseDown (eventAt (scene.view, x, 0));
    }
    EXPECT_FALSE (scene.view.isLinkHovered());
    EXPECT_TRUE (scene.clicks.empty());
    EXPECT_TRUE (scene.opened.isEmpty());
}

TEST (SceneView, TinyAndWideScenesStillPaint)
{
    // 1x1 and 2x2 are the smallest sizes; 1400 x 300 is wider than the scene's aspect.
    for (auto size : { juce::Point<int> (1, 1), juce::Point<int> (2, 2), juce::Point<int> (1400, 300) })
    {
        SCOPED_TRACE (size.toString());
        Scene scene (size.x, size.y);
        const auto image = scene.render();
        // Both cached layers match the component's size exactly.
        EXPECT_EQ (scene.view.roomLayer().getBounds(), image.getBounds());
        EXPECT_EQ (scene.view.objectsLayer().getBounds(), image.getBounds());
        // Pixel (0, 0) must carry some paint, even in a one-pixel scene.
        EXPECT_GT (image.getPixelAt (0, 0).getAlpha(), 0);
    }

    // Wider than the room: the room layer leaves the margins clear, the overlays still
    // cover the whole component.
    Scene wide (1400, 300);
    const auto image = wide.render();
    // At 1400 x 300 the scale is 300 / 570, about 0.526. The 1200 units then span about 632
    // pixels, centred with about 384 on each side, so x 2 and x 1397 fall in the empty margins.
    EXPECT_EQ (wide.view.roomLayer().getPixelAt (2, 150).getAlpha(), 0);
    EXPECT_EQ (wide.view.roomLayer().getPixelAt (1397, 150).getAlpha(), 0);
    // The composed image still has paint in the margin.
    EXPECT_GT (image.getPixelAt (2, 150).getAlpha(), 0);
}
} // namespace
