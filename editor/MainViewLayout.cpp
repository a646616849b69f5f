// Placement of every control on the 1100 x 1446 design canvas. Rows below the studio scene
// are given y values from 474 on and then moved down by 180 as a block.
#include "MainView.h"

#include "Pedalboard.h"

namespace
{
// Rows placed at y 474 or lower in canvas units end up 180 lower; for example the faceplate of the
// MT 15 set at y 1094 lands at 1274, so its 164-unit height ends at 1438, inside the 1446 canvas.
constexpr int kLowerRowsStep = 180;
// Lower-row controls are set at y 474 or more and the top-row ones above 136, so any threshold
// between them works; the scene, which starts at 136 and reaches 648, is also left out by name.
constexpr int kLowerRowsFrom = 468; // direct children whose top is at or below this move

// Mix knob ids of each side, placed left to right by layoutSideRow at 64-unit steps.
const char* const kHdMixIds[3] = { "hdMixRibbon", "hdMix103", "hdMix57" };
const char* const kMtMixIds[3] = { "mtMixRibbon", "mtMix103", "mtMix57" };

// Pedal knobs per pedal, in the order of the pedal table.
const int kKnobsPerPedal[6] = { 3, 6, 2, 2, 5, 4 };

// Choice row shown at the bottom of a pedal (none for the boost and the tremolo).
const char* const kPedalChoice[6] = { "riotVoice", "ydChannel", nullptr, nullptr, "tlPing", "bsType" };

// An id found through control(); when that returns null the place is skipped, so a table entry may
// name a control the view lacks.
struct Place
{
    const char* id;
    juce::Rectangle<int> bounds;
};

// Faceplate coordinates, relative to hdFace rather than the canvas, so the block move does not
// touch them.
const Place kHdFacePlaces[] = {
    { "hdOn", { 200, 14, 52, 142 } },       { "hdTriode", { 252, 14, 52, 142 } },
    { "hdPresence", { 306, 10, 113, 144 } }, { "hdBass", { 419, 10, 113, 144 } },
    { "hdMid", { 532, 10, 113, 144 } },      { "hdTreble", { 645, 10, 113, 144 } },
    { "hdLevel", { 758, 10, 113, 144 } },    { "hdDrive", { 871, 10, 113, 144 } },
};

// The clean- and lead-channel controls of the MT15 share their places.
const Place kMtFacePlaces[] = {
    { "mtChannel", { 200, 14, 64, 142 } },
    { "mtCleanBass", { 264, 24, 106, 132 } },   { "mtLeadBass", { 264, 24, 106, 132 } },
    { "mtCleanMid", { 370, 24, 106, 132 } },    { "mtLeadMid", { 370, 24, 106, 132 } },
    { "mtCleanTreble", { 476, 24, 106, 132 } }, { "mtLeadTreble", { 476, 24, 106, 132 } },
    { "mtBoost", { 582, 24, 56, 132 } },        { "mtOverdrive", { 582, 24, 56, 132 } },
    { "mtCleanVol", { 638, 24, 106, 132 } },    { "mtGain", { 638, 24, 106, 132 } },
    { "mtPresence", { 756, 24, 106, 132 } },
    { "mtMaster", { 862, 24, 106, 132 } },
    { "mtHalf", { 968, 14, 52, 142 } },
    { "mtOn", { 1020, 14, 52, 142 } },
};

// Canvas coordinates; the mix and "both" knobs sit below 468 and get moved down 180 with the lower
// rows, while the four top knobs stay.
const Place kViewKnobPlaces[] = {
    { "inputGain", { 16, 56, 58, 72 } },  { "gate", { 78, 56, 58, 72 } },
    { "width", { 700, 56, 58, 72 } },     { "outputGain", { 762, 56, 58, 72 } },
    { "hdMix", { 470, 504, 70, 86 } },    { "mtMix", { 560, 504, 70, 86 } },
    { "bothGain", { 214, 982, 92, 102 } }, { "bothBass", { 308, 982, 92, 102 } },
    { "bothMid", { 402, 982, 92, 102 } },  { "bothTreble", { 496, 982, 92, 102 } },
    { "bothPresence", { 590, 982, 92, 102 } }, { "bothMaster", { 684, 982, 92, 102 } },
};
} // namespace

// Each call sets every listed bounds afresh before the final block move, so calling it again does
// not push these controls further down.
void MainView::resized()
{
    presetBox.setBounds (612, 14, 238, 28);
    sizeBox.setBounds (914, 14, 120, 28);
    hdMeter.setBounds (832, 60, 128, 64);
    mtMeter.setBounds (964, 60, 128, 64);
    scene.setBounds (12, 136, 1076, 512);

    for (auto& place : kViewKnobPlaces)
        if (auto* c = control (place.id))
            c->setBounds (place.bounds);

    // Cab-size and phase controls at y 474, which become 654 after the move, just under the
    // scene's bottom at 648.
    cabSizeBoxes[0].setBounds (132, 474, 120, 24);
    phaseToggles[0].setBounds (286, 474, 38, 24);
    cabSizeBoxes[1].setBounds (752, 474, 120, 24);
    phaseToggles[1].setBounds (946, 474, 38, 24);

    // The left row uses offset 0 and the MT 15 row offset 660.
    layoutSideRow (0, hdMicButtons, hdCabButton, hdMicPosSlider, kHdMixIds);
    layoutSideRow (660, mtMicButtons, mtCabButton, mtMicPosSlider, kMtMixIds);

    for (int side = 0; side < 2; ++side)
    {
        // x is 16 for the left side and 676 for the right side.
        const int x = 16 + 660 * side;
        // Load button, toggle and remove button sit in one row, and the remove button ends 202
        // units right of x.
        irLoadButtons[side].setBounds (x, 580, 128, 24);
        irToggles[side].setBounds (x + 132, 580, 40, 24);
        irRemoveButtons[side].setBounds (x + 176, 580, 26, 24);
    }

    pedalViewport.setBounds (8, 640, 1084, 162);
    hdFace.setBounds (0, 806, 1100, 164);
    linkToggle.setBounds (812, 992, 268, 30);
    matchToggle.setBounds (812, 1030, 268, 30);
    mtFace.setBounds (0, 1094, 1100, 164);

    // Pedalboard contents.
    int knobIndex = 0;
    // kKnobsPerPedal and kPedalChoice have six entries and are indexed by the same i, so kPedals
    // must not hold more than six pedals.
    for (int i = 0; i < (int) kPedals.size(); ++i)
    {
        const int x = (int) ui::pedalLeft (i);
        const int w = kPedals[(size_t) i].width;
        const int n = kKnobsPerPedal[i];

        // There may be fewer foot switches than pedals; the pedals without one just skip it.
        if (i < footSwitches.size())
            footSwitches[i]->setBounds (x + w - 38, 7, 32, 40);

        // Knobs are centred on the pedal: n knobs of width 54 span 54n, starting at w/2 - 27n.
        // knobIndex counts on even when control() returns null, so later pedals keep their ids.
        for (int k = 0; k < n; ++k, ++knobIndex)
            if (auto* c = control (kPedalKnobIds[knobIndex]))
                c->setBounds (x + w / 2 - 27 * n + 54 * k, 46, 54, 66);

        // When several groups share the id, the last one in choices wins.
        ChoiceGroup* group = nullptr;
        if (kPedalChoice[i] != nullptr)
            for (auto* g : choices)
                if (g->paramId == kPedalChoice[i])
                    group = g;

        // Pedal 3 has no choice row, so only the first sync toggle and note-value box go at its
        // bottom.
        if (i == 3)
        {
            syncToggles[0].setBounds (x + 8, 122, 46, 20);
            divBoxes[0].setBounds (x + 56, 122, w - 64, 20);
        }
        else if (i == 4)
        {
            if (group != nullptr && ! group->buttons.isEmpty())
            {
                // The choice buttons share 138 units with the sync controls; with three buttons b
                // is 46, giving 44-wide buttons at x+8, x+54 and x+100, left of the toggle at
                // x+150.
                const int b = 138 / group->buttons.size();
                for (int k = 0; k < group->buttons.size(); ++k)
                    group->buttons[k]->setBounds (x + 8 + k * b, 122, b - 2, 20);
            }
            syncToggles[1].setBounds (x + 150, 122, 46, 20);
            divBoxes[1].setBounds (x + 198, 122, w - 206, 20);
        }
        else if (group != nullptr && ! group->buttons.isEmpty())
        {
            // With no sync controls the buttons spread over the pedal width minus 8 units each
            // side.
            const int b = (w - 16) / group->buttons.size();
            for (int k = 0; k < group->buttons.size(); ++k)
                group->buttons[k]->setBounds (x + 8 + k * b, 122, b - 2, 20);
        }
    }

    // Faceplate contents.
    for (auto& place : kHdFacePlaces)
        if (auto* c = control (place.id))
            c->setBounds (place.bounds);
    // Paired lead and clean controls get the same bounds; the timer shows only one of each pair.
    for (auto& place : kMtFacePlaces)
        if (auto* c = control (place.id))
            c->setBounds (place.bounds);

    // Everything under the scene moves down as one block.
    for (auto* child : getChildren())
        if (child != &scene && child->getY() >= kLowerRowsFrom)
            child->setTopLeftPosition (child->getX(), child->getY() + kLowerRowsStep);
}

// Positions are pre-move y values; offset shifts every x to the chosen side.
void MainView::layoutSideRow (int offset, juce::OwnedArray<juce::TextButton>& micButtons, juce::TextButton& cabButton,
                              juce::Slider& micPosSlider, const char* const (&mixIds)[3])
{
    cabButton.setBounds (offset + 330, 474, 90, 24);
    // Mic buttons are 99 wide at a 101-unit pitch, so neighbours keep a 2-unit gap.
    for (int k = 0; k < micButtons.size(); ++k)
        micButtons[k]->setBounds (offset + 16 + 101 * k, 504, 99, 30);
    micPosSlider.setBounds (offset + 16, 542, 210, 24);
    // Ids missing from the view are skipped, leaving the other mix knobs in place.
    for (int k = 0; k < 3; ++k)
        if (auto* c = control (mixIds[k]))
            c->setBounds (offset + 236 + 64 * k, 534, 62, 74);
}
