// Amp-knob linking: a drag on one amp's knob moves the matching knob on the other amp.
#include "MainViewTestAccess.h"

using kelm::test::GestureCounter;
using kelm::test::MainViewRig;

namespace
{
const char* const kAmpKnobs[] = {
    "hdDrive", "hdLevel", "hdTreble", "hdMid", "hdBass", "hdPresence",
    "mtGain", "mtMaster", "mtLeadTreble", "mtLeadMid", "mtLeadBass",
    "mtCleanVol", "mtCleanTreble", "mtCleanMid", "mtCleanBass", "mtPresence",
};

// Linking on or off, the MT15 on its lead or clean channel, the given knobs at 5.
void setUpLink (MainViewRig& rig, bool link, bool lead, std::initializer_list<const char*> knobsAtFive)
{
    rig.set ("linkAmps", link ? 1.0f : 0.0f);
    rig.set ("mtChannel", lead ? 1.0f : 0.0f);
    for (auto* id : knobsAtFive)
        rig.set (id, 5.0f);
}

juce::Slider& sliderOf (MainViewRig& rig, const char* id)
{
    return dynamic_cast<ui::Knob&> (*rig.control (id)).slider;
}
} // namespace

TEST (MainViewLinking, DragMovesThePartnerByTheSameAmount)
{
    const struct
    {
        bool link;
        bool lead;
        const char* dragged;
        const char* partner; // nullptr: nothing else moves
        float partnerStart;
    } cases[] = {
        { false, true, "hdDrive", nullptr, 4.0f },
        { false, false, "mtCleanBass", nullptr, 4.0f },
        { true, true, "hdLevel", "mtMaster", 4.0f },
        { true, false, "hdLevel", nullptr, 4.0f },
        { true, false, "mtMaster", nullptr, 4.0f },
        { true, true, "hdDrive", "mtGain", 4.0f },
        { true, false, "hdDrive", "mtCleanVol", 4.0f },
        { true, false, "mtCleanVol", "hdDrive", 4.0f },
        { true, true, "mtGain", "hdDrive", 4.0f },
        { true, true, "mtLeadTreble", "hdTreble", 4.0f },
        { true, false, "mtCleanMid", "hdMid", 4.0f },
        { true, true, "hdBass", "mtLeadBass", 4.0f },
        { true, false, "hdPresence", "mtPresence", 4.0f },
        { true, true, "mtPresence", "hdPresence", 4.0f },
        // A partner at the end of its range stays there.
        { true, true, "hdTreble", "mtLeadTreble", 10.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dragged) + (c.link ? " linked" : " unlinked") + (c.lead ? " lead" : " clean"));
        MainViewRig rig;
        setUpLink (rig, c.link, c.lead, {});
        for (auto* id : kAmpKnobs)
            rig.set (id, 5.0f);
        if (c.partner != nullptr)
            rig.set (c.partner, c.partnerStart);

        std::map<juce::String, float> before;
        for (auto* id : kAmpKnobs)
            before[id] = rig.raw (id);

        std::unique_ptr<GestureCounter> partnerGestures;
        if (c.partner != nullptr)
            partnerGestures = std::make_unique<GestureCounter> (rig.param (c.partner));

        kelm::test::dragSlider (sliderOf (rig, c.dragged), 40);
        const float moved = rig.raw (c.dragged) - before[c.dragged];
        ASSERT_GT (moved, 1.0f);

        for (auto* id : kAmpKnobs)
        {
            if (juce::String (id) == c.dragged)
                continue;
            float expected = before[id];
            if (c.partner != nullptr && juce::String (id) == c.partner)
                expected = juce::jmin (10.0f, before[id] + moved);
            EXPECT_NEAR (rig.raw (id), expected, 1e-3f) << id;
        }

        if (partnerGestures != nullptr)
        {
            EXPECT_EQ (partnerGestures->begins, 1);
            EXPECT_EQ (partnerGestures->ends, 1);
        }
    }
}

TEST (MainViewLinking, LinkAndChannelAreFixedForTheWholeDrag)
{
    MainViewRig rig;
    setUpLink (rig, true, true, { "hdMid", "mtLeadMid", "mtCleanMid" });

    // Linking and the channel are switched while the drag is under way.
    auto& slider = sliderOf (rig, "hdMid");
    kelm::test::dragSlider (slider, 10, false);
    rig.set ("linkAmps", 0);
    rig.set ("mtChannel", 0);
    kelm::test::moveSlider (slider, 30);
    kelm::test::releaseSlider (slider, 30);

    EXPECT_GT (rig.raw ("hdMid"), 6.0f);
    EXPECT_NEAR (rig.raw ("mtLeadMid"), rig.raw ("hdMid"), 1e-3f);
    EXPECT_FLOAT_EQ (rig.raw ("mtCleanMid"), 5.0f);

    // Automation of a linked knob outside a drag moves only that knob.
    setUpLink (rig, true, true, {});
    const float partner = rig.raw ("mtLeadMid");
    rig.set ("hdMid", 2.0f);
    EXPECT_FLOAT_EQ (rig.raw ("mtLeadMid"), partner);
}

// Closing the editor in the middle of a linked drag: the host gestures of both the dragged
// knob and its partner are ended, and nothing runs against the destroyed view.
TEST (MainViewLinking, ClosingTheViewMidDragEndsBothGestures)
{
    MainViewRig rig;
    setUpLink (rig, true, true, { "hdDrive", "mtGain" });

    GestureCounter dragged (rig.param ("hdDrive"));
    GestureCounter partner (rig.param ("mtGain"));
    kelm::test::dragSlider (sliderOf (rig, "hdDrive"), 20, false);
    ASSERT_EQ (dragged.begins, 1);
    ASSERT_EQ (partner.begins, 1);
    ASSERT_GT (rig.raw ("mtGain"), 5.5f);

    rig.view.reset();
    EXPECT_EQ (dragged.ends, 1);
    EXPECT_EQ (partner.ends, 1);
}
