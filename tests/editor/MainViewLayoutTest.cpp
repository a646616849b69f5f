// Where the main view puts its controls, and who their parent is.
#include "MainViewTestAccess.h"

#include <functional>

using kelm::test::MainViewRig;
using A = MainViewTestAccess;

namespace
{
// Walks the tree depth-first, recording each child's pointer and bounds before descending into it.
// Two walks over an unchanged tree therefore produce vectors in the same order, which lets the
// test compare them index by index.
void collectBounds (juce::Component& c, std::vector<std::pair<juce::Component*, juce::Rectangle<int>>>& out)
{
    for (auto* child : c.getChildren())
    {
        out.emplace_back (child, child->getBounds());
        // Recursion also reaches controls inside the faceplates and the scrolled pedalboard, so a
        // nested control that moves on a second pass is caught as well.
        collectBounds (*child, out);
    }
}
} // namespace

// Layout must be idempotent: the view is laid out once when it is built, and calling resized()
// again must leave every descendant exactly where it was.
TEST (MainViewLayout, SecondPassChangesNothing)
{
    MainViewRig rig;
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> first, second;
    collectBounds (*rig.view, first);
    rig.view->resized();
    collectBounds (*rig.view, second);
    // A different count means the second pass added or removed children. Asserting here stops the
    // loop from indexing past the shorter vector.
    ASSERT_EQ (first.size(), second.size());
    // Comparing whole pairs checks both which component sits at each position and its bounds. The
    // failure message names the component by name and ID, because an index alone says nothing.
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ (first[i], second[i]) << first[i].first->getName() << " " << first[i].first->getComponentID();
}

TEST (MainViewLayout, ControlsSitWhereTheCanvasPutsThem)
{
    MainViewRig rig;
    auto& v = *rig.view;
    // This is the view's unscaled size; the render test's expected image width of 1100 × scale
    // relies on the same width.
    EXPECT_EQ (v.getBounds(), juce::Rectangle<int> (0, 0, 1100, 1446));

    juce::Component* const view = &v;
    juce::Component* const hd = &A::hdFace (v);
    juce::Component* const mt = &A::mtFace (v);
    juce::Component* const pedals = &A::pedalFace (v);

    // Returns the k-th button of the choice row whose paramId equals id, or nullptr if no row
    // matches. OwnedArray's operator[] also yields nullptr for an out-of-range k. Either way the
    // null is reported by the ASSERT_NE below under the case's name.
    auto choiceButton = [&v] (const char* id, int k) -> juce::Component*
    {
        for (auto* g : A::choices (v))
            if (g->paramId == id)
                return g->buttons[k];
        return nullptr;
    };

    // Each case gives a control, the parent it must have and its bounds in that parent's
    // coordinates. Top-level controls are measured in view coordinates, while faceplate and
    // pedalboard controls are measured in their face's local space. mtCleanBass and mtLeadBass
    // share one rectangle because only one of the two channel sets is visible at a time. Pedal
    // controls past x = 1084 (for example bsTone at 1356) lie beyond the viewport's width and can
    // only be reached by scrolling.
    const struct
    {
        const char* name;
        juce::Component* component;
        juce::Component* parent;
        juce::Rectangle<int> bounds;
    } cases[] = {
        // Top band.
        { "preset", &A::presetBox (v), view, { 612, 14, 238, 28 } },
        { "size", &v.sizeBox, view, { 914, 14, 120, 28 } },
        { "inputGain", rig.control ("inputGain"), view, { 16, 56, 58, 72 } },
        { "outputGain", rig.control ("outputGain"), view, { 762, 56, 58, 72 } },
        { "MT15 meter", &A::meter (v, 1), view, { 964, 60, 128, 64 } },
        { "scene", &A::scene (v), view, { 12, 136, 1076, 512 } },
        // Side rows, moved down under the scene.
        { "HD15 cab size", &A::cabSizeBox (v, 0), view, { 132, 654, 120, 24 } },
        { "MT15 phase", &A::phaseToggle (v, 1), view, { 946, 654, 38, 24 } },
        { "MT15 cab", &A::cabButton (v, 1), view, { 990, 654, 90, 24 } },
        { "HD15 SM57", A::micButtons (v, 0)[2], view, { 218, 684, 99, 30 } },
        { "MT15 Mix", A::micButtons (v, 1)[3], view, { 979, 684, 99, 30 } },
        { "hdMix", rig.control ("hdMix"), view, { 470, 684, 70, 86 } },
        { "hdMixRibbon", rig.control ("hdMixRibbon"), view, { 236, 714, 62, 74 } },
        { "mtMix57", rig.control ("mtMix57"), view, { 1024, 714, 62, 74 } },
        { "MT15 mic position", &A::micPosSlider (v, 1), view, { 676, 722, 210, 24 } },
        { "HD15 load", &A::irLoad (v, 0), view, { 16, 760, 128, 24 } },
        { "MT15 remove", &A::irRemove (v, 1), view, { 852, 760, 26, 24 } },
        { "pedalboard", &A::pedalViewport (v), view, { 8, 820, 1084, 162 } },
        { "HD15 face", hd, view, { 0, 986, 1100, 164 } },
        { "bothGain", rig.control ("bothGain"), view, { 214, 1162, 92, 102 } },
        { "bothMaster", rig.control ("bothMaster"), view, { 684, 1162, 92, 102 } },
        { "link", &A::linkToggle (v), view, { 812, 1172, 268, 30 } },
        { "match", &A::matchToggle (v), view, { 812, 1210, 268, 30 } },
        { "MT15 face", mt, view, { 0, 1274, 1100, 164 } },
        // Faceplates keep their own coordinates.
        { "hdOn", rig.control ("hdOn"), hd, { 200, 14, 52, 142 } },
        { "hdPresence", rig.control ("hdPresence"), hd, { 306, 10, 113, 144 } },
        { "hdDrive", rig.control ("hdDrive"), hd, { 871, 10, 113, 144 } },
        { "mtChannel", rig.control ("mtChannel"), mt, { 200, 14, 64, 142 } },
        { "mtCleanBass", rig.control ("mtCleanBass"), mt, { 264, 24, 106, 132 } },
        { "mtLeadBass", rig.control ("mtLeadBass"), mt, { 264, 24, 106, 132 } },
        { "mtOverdrive", rig.control ("mtOverdrive"), mt, { 582, 24, 56, 132 } },
        { "mtGain", rig.control ("mtGain"), mt, { 638, 24, 106, 132 } },
        { "mtOn", rig.control ("mtOn"), mt, { 1020, 14, 52, 142 } },
        // Pedalboard contents.
        { "riotDist", rig.control ("riotDist"), pedals, { 21, 46, 54, 66 } },
        { "Riot Vint", choiceButton ("riotVoice", 2), pedals, { 128, 122, 52, 20 } },
        { "Riot footswitch", A::footSwitches (v)[0], pedals, { 154, 7, 32, 40 } },
        { "ydBLevel", rig.control ("ydBLevel"), pedals, { 486, 46, 54, 66 } },
        { "Yellow Drive B", choiceButton ("ydChannel", 1), pedals, { 378, 122, 160, 20 } },
        { "vizuvTone", rig.control ("vizuvTone"), pedals, { 634, 46, 54, 66 } },
        { "tremolo sync", &A::syncToggle (v, 0), pedals, { 728, 122, 46, 20 } },
        { "tremolo note", &A::divBox (v, 0), pedals, { 776, 122, 76, 20 } },
        { "tlTime", rig.control ("tlTime"), pedals, { 886, 46, 54, 66 } },
        { "Timeline ping-pong", choiceButton ("tlPing", 1), pedals, { 953, 122, 67, 20 } },
        { "Timeline sync", &A::syncToggle (v, 1), pedals, { 1026, 122, 46, 20 } },
        { "Timeline note", &A::divBox (v, 1), pedals, { 1074, 122, 84, 20 } },
        { "bsTone", rig.control ("bsTone"), pedals, { 1356, 46, 54, 66 } },
        { "BlueSky Spring", choiceButton ("bsType", 2), pedals, { 1338, 122, 72, 20 } },
        { "BlueSky footswitch", A::footSwitches (v)[5], pedals, { 1384, 7, 32, 40 } },
    };

    // SCOPED_TRACE tags every failure with the case name. ASSERT_NE ends the test before a missing
    // control would be dereferenced by the two checks after it.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_NE (c.component, nullptr);
        EXPECT_EQ (c.component->getParentComponent(), c.parent);
        EXPECT_EQ (c.component->getBounds(), c.bounds);
    }

    // Only a horizontal bar, 9 units thick, over the 1434-unit board.
    auto& vp = A::pedalViewport (v);
    // The 1434-unit board is wider than the 1084-unit viewport, which is why a horizontal bar must
    // be shown. The rightmost checked control, the BlueSky footswitch, ends at 1384 + 32 = 1416,
    // still inside the board.
    EXPECT_EQ (A::pedalFace (v).getWidth(), 1434);
    EXPECT_TRUE (vp.isHorizontalScrollBarShown());
    EXPECT_FALSE (vp.isVerticalScrollBarShown());
    EXPECT_EQ (vp.getScrollBarThickness(), 9);
}
