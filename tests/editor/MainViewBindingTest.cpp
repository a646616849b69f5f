// Every knob and switch of the main view against its parameter, in both directions.
#include "MainViewTestAccess.h"

using kelm::test::GestureCounter;
using kelm::test::MainViewRig;

TEST (MainViewBinding, EveryControlFollowsTheHostAndSetsItsParameterAsOneGesture)
{
    MainViewRig rig;
    auto& view = *rig.view;
    const auto& controls = MainViewTestAccess::controls (view);

    // 63 controls means 56 knobs plus 7 switches; any other component fails in the last branch.
    ASSERT_EQ (controls.size(), 63u);
    EXPECT_EQ (MainViewTestAccess::knobCount (view), 56);
    EXPECT_EQ (MainViewTestAccess::switchCount (view), 7);

    for (const auto& [id, component] : controls)
    {
        SCOPED_TRACE (id);
        auto& param = *rig.processor.apvts.getParameter (id);
        auto& raw = *rig.processor.apvts.getRawParameterValue (id);

        if (auto* knob = dynamic_cast<ui::Knob*> (component))
        {
            // The host moves the dial.
            const float normalised = param.getValue() < 0.5f ? 0.8f : 0.2f;
            param.setValueNotifyingHost (normalised);
            // The slider shows the plain value, so it is compared with the raw parameter value,
            // not with the normalised one.
            EXPECT_NEAR (knob->slider.getValue(), raw.load(), 1e-4);
            EXPECT_NEAR (knob->slider.valueToProportionOfLength (knob->slider.getValue()), normalised, 0.01);

            // A drag moves the parameter inside one gesture.
            GestureCounter counter (param);
            const float before = raw.load();
            // The drag's sign is chosen from which side of the middle the host left the dial.
            kelm::test::dragSlider (knob->slider, normalised > 0.5f ? -30 : 30);
            EXPECT_EQ (counter.begins, 1);
            EXPECT_EQ (counter.ends, 1);
            // One drag may send several value changes, but they must sit inside exactly one
            // begin/end pair.
            EXPECT_GE (counter.changes, 1);
            EXPECT_NE (raw.load(), before);
            EXPECT_NEAR (knob->slider.getValue(), raw.load(), 1e-4);
        }
        else if (auto* sw = dynamic_cast<ui::Switch*> (component))
        {
            // The host flips the switch and the click flips it back, so the end state equals
            // `wasOn`.
            const bool wasOn = raw.load() > 0.5f;
            param.setValueNotifyingHost (wasOn ? 0.0f : 1.0f);
            EXPECT_EQ (sw->button.getToggleState(), ! wasOn);

            GestureCounter counter (param);
            kelm::test::clickOn (sw->button);
            EXPECT_EQ (counter.begins, 1);
            EXPECT_EQ (counter.ends, 1);
            // A click must give exactly one value change, unlike a drag.
            EXPECT_EQ (counter.changes, 1);
            EXPECT_EQ (raw.load() > 0.5f, wasOn);
            EXPECT_EQ (sw->button.getToggleState(), wasOn);
        }
        else
        {
            ADD_FAILURE() << "neither a knob nor a switch";
        }
    }
}

// The side controls bound through attachments follow their parameters too.
TEST (MainViewBinding, SideTogglesAndChoosersFollowTheirParameters)
{
    MainViewRig rig;
    auto& v = *rig.view;
    using A = MainViewTestAccess;

    struct ToggleCase
    {
        const char* id;
        juce::Button* button;
    };
    const ToggleCase toggles[] = {
        { "hdCab", &A::cabButton (v, 0) },    { "mtCab", &A::cabButton (v, 1) },
        { "hdIr", &A::irToggle (v, 0) },      { "mtIr", &A::irToggle (v, 1) },
        { "hdPhase", &A::phaseToggle (v, 0) }, { "mtPhase", &A::phaseToggle (v, 1) },
        { "linkAmps", &A::linkToggle (v) },   { "matchLevels", &A::matchToggle (v) },
        { "tremSync", &A::syncToggle (v, 0) }, { "tlSync", &A::syncToggle (v, 1) },
    };
    for (auto& c : toggles)
    {
        SCOPED_TRACE (c.id);
        // Each toggle is flipped away from its current value, so the check holds whatever the
        // default.
        const bool wasOn = rig.raw (c.id) > 0.5f;
        rig.set (c.id, wasOn ? 0.0f : 1.0f);
        EXPECT_EQ (c.button->getToggleState(), ! wasOn);
    }

    // Item k of a chooser is choice k - 1.
    struct BoxCase
    {
        const char* id;
        juce::ComboBox* box;
        juce::String itemText;
        float choice;
    };
    const BoxCase boxes[] = {
        { "tremDiv", &A::divBox (v, 0), "1/16T", 12.0f },
        { "tlDiv", &A::divBox (v, 1), "1/32", 13.0f },
        { "hdCabSize", &A::cabSizeBox (v, 0), "4x12 cab", 2.0f },
        { "mtCabSize", &A::cabSizeBox (v, 1), "1x12 cab", 0.0f },
    };
    for (auto& c : boxes)
    {
        SCOPED_TRACE (c.id);
        // Items are picked by their text, not their id. If no item matches, nothing is selected
        // and the value check below fails.
        for (int i = 0; i < c.box->getNumItems(); ++i)
            if (c.box->getItemText (i) == c.itemText)
                c.box->setSelectedItemIndex (i, juce::sendNotificationSync);
        // The raw value of a choice parameter is the choice index; for example, "1/16T" gives 12.
        EXPECT_FLOAT_EQ (rig.raw (c.id), c.choice);
    }

    rig.set ("hdMicPos", 0.8f);
    // The mic-position slider must show the value the host set.
    EXPECT_NEAR (A::micPosSlider (v, 0).getValue(), 0.8, 1e-6);
}

TEST (MainViewBinding, FootswitchesToggleTheirPedals)
{
    MainViewRig rig;
    auto& switches = MainViewTestAccess::footSwitches (*rig.view);
    ASSERT_EQ (switches.size(), 6);

    const char* const onIds[] = { "riotOn", "ydOn", "vizuvOn", "tremOn", "tlOn", "bsOn" };
    // The footswitches are expected in the same order as `onIds`.
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (onIds[i]);
        const bool wasOn = rig.raw (onIds[i]) > 0.5f;
        kelm::test::clickOn (*switches[i]);
        // A single click must flip the pedal's on parameter, from either starting state.
        EXPECT_EQ (rig.raw (onIds[i]) > 0.5f, ! wasOn);
        EXPECT_TRUE (switches[i]->getTitle().endsWith (" on/off"));
    }
}
