/*
 * Tests that the toolkit's knob, switch, choice row and sideways-scrolling viewport both drive and
 * follow their processor parameters. Each fixture test builds a fresh processor and its parameter
 * tree, so every parameter starts at its default, and attaches controls through the ui factories.
 * It then feeds synthetic mouse events made by mouseAt and clickOn, and reads back raw parameter
 * values and the begin and end counts of a GestureCounter watching one parameter. Host changes go
 * through hostSets, so controls see the same notification path a host's automation takes. The
 * scroll test needs no processor and builds its own pair of nested viewports for each case.
 */
#include "ChoiceGroup.h"
#include "HScrollViewport.h"
#include "KelmLookAndFeel.h"
#include "Knob.h"
#include "Palette.h"
#include "PluginProcessor.h"
#include "Switch.h"
#include "ToolkitTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using kelm::test::toolkit::GestureCounter;
using kelm::test::toolkit::clickOn;
using kelm::test::toolkit::mouseAt;

struct ToolkitControls : ::testing::Test
{
    KelmMarquettProcessor processor;
    juce::AudioProcessorValueTreeState& state = processor.apvts;
    ui::KelmLookAndFeel lookAndFeel;

    // Dereferences without a check, so the id must name a parameter in the processor's tree.
    juce::RangedAudioParameter& param (const char* id) { return *state.getParameter (id); }

    // Sets a parameter as a host would (plain value).
    void hostSets (const char* id, float plain)
    {
        auto& p = param (id);
        // The control under test hears this change through the tree, not through any mouse event.
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }
};

TEST_F (ToolkitControls, KnobDragMovesItsParameterInOneGesture)
{
    auto knob = ui::makeKnob (state, "hdDrive", "Drive", pal2::uiInk);
    knob->setLookAndFeel (&lookAndFeel);
    knob->setBounds (0, 0, 113, 144);
    auto& s = knob->slider;
    // The value popup is a desktop window, which a bare X server without a window manager
    // refuses; the drag itself is what is tested here.
    s.setPopupDisplayEnabled (false, false, nullptr);
    // Made after the knob is set up, so it counts only the drag's gestures.
    GestureCounter gestures (param ("hdDrive"));

    const juce::Point<float> start (56.0f, 60.0f);
    // Each later event carries start as its mouse-down position, so the slider reads the events as
    // one drag of 60 pixels upwards in six steps of 10.
    s.mouseDown (mouseAt (s, start));
    for (int dy = 10; dy <= 60; dy += 10)
        s.mouseDrag (mouseAt (s, start.translated (0.0f, (float) -dy), {}, start));
    s.mouseUp (mouseAt (s, start.translated (0.0f, -60.0f), {}, start));

    // A single begin and end across all six moves means the slider brackets the whole drag in one
    // gesture rather than one per move. The value check below works out to about 3 + 600 / 220 =
    // 5.73.
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    // 60 pixels of a 220-pixel full sweep upwards, from the default 3 on 0..10.
    EXPECT_NEAR (state.getRawParameterValue ("hdDrive")->load(), 3.0f + 10.0f * 60.0f / 220.0f, 0.05f);
    // Detaches the fixture's look-and-feel before the knob is destroyed at the end of the test.
    knob->setLookAndFeel (nullptr);
}

TEST_F (ToolkitControls, KnobReturnsToDefaultOnDoubleClickOrAltClickInOneGesture)
{
    auto knob = ui::makeKnob (state, "hdDrive", "Drive", pal2::uiInk);
    knob->setBounds (0, 0, 113, 144);
    auto& s = knob->slider;
    const auto centre = s.getLocalBounds().toFloat().getCentre();

    for (const bool alt : { false, true })
    {
        // Each pass starts away from the default 3, so a reset is visible; the counter is made
        // afterwards, so this host change is not counted.
        hostSets ("hdDrive", 8.0f);
        GestureCounter gestures (param ("hdDrive"));
        if (alt)
        {
            s.mouseDown (mouseAt (s, centre, juce::ModifierKeys::altModifier));
            s.mouseUp (mouseAt (s, centre, juce::ModifierKeys::altModifier));
        }
        else
        {
            // The last argument of mouseAt is 2 here, for the second click of a double click.
            s.mouseDoubleClick (mouseAt (s, centre, {}, {}, 2));
        }
        EXPECT_FLOAT_EQ (state.getRawParameterValue ("hdDrive")->load(), 3.0f) << (alt ? "alt-click" : "double-click");
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }
}

TEST_F (ToolkitControls, KnobIgnoresTheWheelAndIsConfiguredAsADial)
{
    auto knob = ui::makeKnob (state, "mtGain", "Gain", site::plaster);
    const auto& s = knob->slider;
    EXPECT_EQ (knob->getComponentID(), "mtGain");
    EXPECT_EQ (s.getTitle(), "Gain");
    EXPECT_FALSE (s.isScrollWheelEnabled());
    EXPECT_EQ (s.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (s.getTextBoxPosition(), juce::Slider::NoTextBox);
    // In the framework's angles, measured clockwise from twelve o'clock, 1.25π to 2.75π is a sweep
    // of 1.5π (270 degrees), with the gap at the bottom.
    EXPECT_FLOAT_EQ (s.getRotaryParameters().startAngleRadians, 1.25f * juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ (s.getRotaryParameters().endAngleRadians, 2.75f * juce::MathConstants<float>::pi);
    EXPECT_EQ (s.findColour (juce::Slider::rotarySliderOutlineColourId), site::plaster);
}

// The value bubble shows what the slider makes of its value: the parameter's text with its
// unit, as the host shows the parameter, in the parameter's own format.
TEST_F (ToolkitControls, KnobBubbleShowsTheValueWithItsUnit)
{
    const struct
    {
        const char* id;
        float plain;
        const char* text;
    } cases[] = {
        { "gate", -90.0f, "-90.0 dB" },       // its default
        { "inputGain", 3.5f, "3.5 dB" },
        { "hdDrive", 3.0f, "3.00" },          // 0 to 10, no unit
        { "tlTime", 380.0f, "380 ms" },
        { "width", 0.25f, "0.250" },
        { "bothBass", 1.5f, "+1.50" },        // an offset with its own text
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // The knob exists before the host sets the value, so it must follow the change, not just
        // read the value it started with.
        auto knob = ui::makeKnob (state, c.id, "Knob", pal2::uiInk);
        hostSets (c.id, c.plain);
        const auto& p = param (c.id);
        // trimEnd drops the blank left by an empty label, so "hdDrive" compares as "3.00" rather
        // than "3.00 ".
        const auto hostText = (p.getCurrentValueAsText() + " " + p.getLabel()).trimEnd();
        EXPECT_EQ (hostText, c.text);
        EXPECT_EQ (knob->slider.getTextFromValue (knob->slider.getValue()), c.text);
    }
}

TEST_F (ToolkitControls, KnobAndSwitchSizeClasses)
{
    ui::Knob knob ("Drive", pal2::uiInk);
    struct KnobCase { int w, h, dialHeight; bool small; };
    // Widths 90 and 91 sit on either side of the small-knob threshold: a height of 100 leaves an
    // 82-high dial (18 for the caption) when small and a 78-high dial otherwise; a 15-high knob
    // leaves no dial at all.
    for (const auto& c : { KnobCase { 90, 100, 82, true }, KnobCase { 91, 100, 78, false }, KnobCase { 60, 15, 0, true } })
    {
        knob.setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (knob.isSmall(), c.small) << c.w;
        EXPECT_EQ (knob.slider.getHeight(), c.dialHeight) << c.w << "x" << c.h;
    }

    ui::Switch sw ("Off", "On", pal2::uiInk);
    struct SwitchCase { int h, leverTop, leverHeight; };
    // Heights 120 and 121 straddle the switch's threshold: 16 + 88 + 16 = 120 and 20 + 81 + 20 =
    // 121, and a 20-high switch leaves a lever of height 0.
    for (const auto& c : { SwitchCase { 120, 16, 88 }, SwitchCase { 121, 20, 81 }, SwitchCase { 20, 16, 0 } })
    {
        sw.setBounds (0, 0, 60, c.h);
        EXPECT_EQ (sw.button.getY(), c.leverTop) << c.h;
        EXPECT_EQ (sw.button.getHeight(), c.leverHeight) << c.h;
    }
}

TEST_F (ToolkitControls, SwitchClickTogglesItsParameterInOneGesture)
{
    auto sw = ui::makeSwitch (state, "hdOn", "Standby", "On", pal2::uiInk);
    sw->setBounds (0, 0, 80, 142);
    EXPECT_EQ (sw->button.getTitle(), "Standby / On");
    EXPECT_TRUE (sw->button.getToggleState());   // "hdOn" defaults to on

    // From the default "on", the first click turns it off and the second turns it back on, each in
    // one gesture.
    for (const bool expected : { false, true })
    {
        GestureCounter gestures (param ("hdOn"));
        clickOn (sw->button);
        // The switch parameter's raw value is read as on above one half.
        EXPECT_EQ (state.getRawParameterValue ("hdOn")->load() > 0.5f, expected);
        EXPECT_EQ (sw->button.getToggleState(), expected);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
    }
}

TEST_F (ToolkitControls, ControlsFollowTheHost)
{
    auto knob = ui::makeKnob (state, "hdDrive", "Drive", pal2::uiInk);
    auto sw = ui::makeSwitch (state, "riotOn", "Off", "On", pal2::uiInk);
    auto row = ui::makeChoiceGroup (state, "bsType", { { "Room", 0 }, { "Plate", 1 }, { "Spring", 2 } });

    // No control is touched; all three must reflect the host's plain values, with bsType 2 being
    // the third option.
    hostSets ("hdDrive", 7.5f);
    hostSets ("riotOn", 1.0f);
    hostSets ("bsType", 2.0f);
    EXPECT_NEAR (knob->slider.getValue(), 7.5, 1.0e-4);
    EXPECT_TRUE (sw->button.getToggleState());
    EXPECT_EQ (row->currentChoice (state), 2);

    hostSets ("riotOn", 0.0f);
    hostSets ("bsType", 0.0f);
    EXPECT_FALSE (sw->button.getToggleState());
    EXPECT_EQ (row->currentChoice (state), 0);
}

TEST_F (ToolkitControls, ChoiceRowSetsItsOptionInOneGesturePerClick)
{
    auto row = ui::makeChoiceGroup (state, "riotVoice", { { "Org", 0 }, { "Tight", 1 }, { "Vint", 2 } });
    ASSERT_EQ (row->buttons.size(), 3);
    EXPECT_EQ (row->paramId, "riotVoice");
    for (int i = 0; i < 3; ++i)
    {
        auto* b = row->buttons[i];
        b->setBounds (i * 60, 0, 56, 24);
        EXPECT_EQ (ui::ChoiceGroup::choiceValueOf (*b), i);
        // The button does not toggle itself on a click; its lit state is left to light().
        EXPECT_FALSE (b->getClickingTogglesState());
        EXPECT_EQ (b->findColour (juce::TextButton::buttonOnColourId), pal2::indigo);
    }
    EXPECT_EQ (row->buttons[2]->getButtonText(), "Vint");

    // Clicks in order: the last one is the option already chosen, which still makes a gesture.
    for (const int pick : { 2, 0, 0 })
    {
        GestureCounter gestures (param ("riotVoice"));
        clickOn (*row->buttons[pick]);
        EXPECT_EQ (row->currentChoice (state), pick);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
        EXPECT_FALSE (row->buttons[pick]->getToggleState());   // the owner lights it, not the click
    }

    // What the owner's timer does with it: exactly the chosen button lit.
    row->light (row->currentChoice (state));
    for (auto* b : row->buttons)
        EXPECT_EQ (b->getToggleState(), b == row->buttons[0]);
}

TEST_F (ToolkitControls, ChoiceRowOnASwitchParameter)
{
    auto row = ui::makeChoiceGroup (state, "tlPing", { { "Wide", 0 }, { "Ping-pong", 1 } });
    clickOn (*row->buttons[1]);
    EXPECT_EQ (row->currentChoice (state), 1);
    clickOn (*row->buttons[0]);
    EXPECT_EQ (row->currentChoice (state), 0);
}
// Vertical wheel movement over the pedalboard scrolls the surrounding view; sideways movement
// or Shift scrolls the pedalboard.
TEST (ToolkitScroll, WheelGoesSidewaysOrToTheWindow)
{
    // Pure vertical and mostly vertical movement go to the window; mostly sideways movement or
    // Shift go to the pedalboard.
    struct Case { float dx, dy; bool shift; bool pedalboardMoves; };
    const Case cases[] = {
        { 0.0f, -0.5f, false, false },
        { 0.1f, -0.5f, false, false },
        { -0.5f, 0.1f, false, true },
        { 0.0f, -0.5f, true, true },
    };

    for (const auto& c : cases)
    {
        juce::Viewport window;
        juce::Component page;
        ui::HScrollViewport board;
        juce::Component strip;
        // The window scrolls only vertically over a 1000-high page, and the board only
        // horizontally over a 1200-wide strip; both start mid-range, at 200 and 400, so either
        // could move in either direction.
        window.setScrollBarsShown (true, false);
        window.setViewedComponent (&page, false);
        window.setBounds (0, 0, 400, 300);
        page.setBounds (0, 0, 400, 1000);
        page.addAndMakeVisible (board);
        board.setScrollBarsShown (false, true, false, true);
        board.setViewedComponent (&strip, false);
        board.setBounds (0, 100, 300, 100);
        strip.setBounds (0, 0, 1200, 90);
        window.setViewPosition (0, 200);
        board.setViewPosition (400, 0);

        juce::MouseWheelDetails wheel {};
        wheel.deltaX = c.dx;
        wheel.deltaY = c.dy;
        board.mouseWheelMove (mouseAt (board, { 50.0f, 50.0f },
                                                   c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys {}),
                              wheel);

        SCOPED_TRACE (juce::String (c.dx) + ", " + juce::String (c.dy) + (c.shift ? " shift" : ""));
        // Exactly one of the two views must have left its starting position.
        EXPECT_EQ (board.getViewPositionX() != 400, c.pedalboardMoves);
        EXPECT_EQ (window.getViewPositionY() != 200, ! c.pedalboardMoves);
        // Detaching before the end of the loop body keeps each viewport from pointing at a child
        // that, being declared after it, is destroyed first.
        window.setViewedComponent (nullptr, false);
        board.setViewedComponent (nullptr, false);
    }
}
} // namespace
