// The buttons, choosers and sliders around the scene, the amps and the pedalboard.
#include "MainView.h"

#include "Palette.h"

namespace
{
// Face and text colours of a button in its off and on states.
struct ButtonColours
{
    juce::Colour faceOff, faceOn, textOff, textOn;
};

// Maps the four colours onto the TextButton colour ids, so a toggled button switches face and text
// together.
void colourButton (juce::TextButton& b, const ButtonColours& c)
{
    b.setColour (juce::TextButton::buttonColourId, c.faceOff);
    b.setColour (juce::TextButton::buttonOnColourId, c.faceOn);
    b.setColour (juce::TextButton::textColourOffId, c.textOff);
    b.setColour (juce::TextButton::textColourOnId, c.textOn);
}

// Palettes for the button families: mic choices, cab toggles, impulse-response buttons, link and
// match toggles, and pedal sync toggles.
const ButtonColours kMicColours { site::maple, pal2::indigo, pal2::uiInk, pal2::paper };
const ButtonColours kCabColours { site::maple, pal2::vermilion, pal2::uiInk, juce::Colours::white };
const ButtonColours kImpulseColours { site::maple, site::walnut, site::ink, site::plaster };
const ButtonColours kLinkColours { site::maple.withAlpha ((juce::uint8) 0x59), site::sun, site::plaster, site::ink };
const ButtonColours kSyncColours { juce::Colour (0x66fffaf0), pal2::indigo, pal2::pedalInk, juce::Colour (0xfffff4d8) };

// Microphone row, in button order: label and the mic choice it selects.
const std::pair<const char*, int> kMicRow[] = { { "Ribbon", 1 }, { "TLM 103", 2 }, { "SM57", 0 }, { "Mix", 3 } };

// Tempo divisions for both note-value boxes; items take ids 1 to 14 in this order, and the
// attachment selects by item position, so this order is the parameter's choice order.
const char* const kNoteValues[] = { "1/1", "1/2", "1/2.", "1/2T", "1/4", "1/4.", "1/4T",
                                    "1/8", "1/8.", "1/8T", "1/16", "1/16.", "1/16T", "1/32" };

// Both binders dereference the looked-up parameter, so the id must name an existing parameter; the
// attachment sets the control from the parameter when it is created.
std::unique_ptr<juce::ButtonParameterAttachment> bindButton (juce::AudioProcessorValueTreeState& state,
                                                             const char* id, juce::Button& button)
{
    return std::make_unique<juce::ButtonParameterAttachment> (*state.getParameter (id), button, nullptr);
}

std::unique_ptr<juce::ComboBoxParameterAttachment> bindBox (juce::AudioProcessorValueTreeState& state,
                                                            const char* id, juce::ComboBox& box)
{
    return std::make_unique<juce::ComboBoxParameterAttachment> (*state.getParameter (id), box, nullptr);
}
} // namespace

// Four buttons per side from kMicRow; they are click buttons, not toggles, and set the mic choice
// parameter directly instead of through an attachment.
void MainView::addMicRow (juce::OwnedArray<juce::TextButton>& row, const char* paramId)
{
    for (auto& [label, value] : kMicRow)
    {
        auto* b = row.add (new juce::TextButton (label));
        b->setButtonText (label);
        colourButton (*b, kMicColours);
        // The button keeps the choice it selects, because button order and choice value differ
        // (Ribbon is first but choice 1, SM57 third but choice 0).
        b->getProperties().set ("micValue", value);
        // The id is copied into a String and the value by copy, so the lambda does not depend on
        // the caller's pointer or the loop variable.
        b->onClick = [this, id = juce::String (paramId), v = value]
        {
            auto* param = processor.apvts.getParameter (id);
            if (param == nullptr)
                return;
            // One begin/set/end gesture per click, so the host records a single change; TLM 103
            // turns the plain value 2 into the parameter's 0..1 value before setting it. A missing
            // parameter makes the click do nothing.
            param->beginChangeGesture();
            param->setValueNotifyingHost (param->convertTo0to1 ((float) v));
            param->endChangeGesture();
        };
        addAndMakeVisible (b);
    }
}

void MainView::buildCabAndImpulseRows()
{
    // The cab buttons toggle on click; their parameter attachments are made later in the
    // constructor.
    for (auto* cab : { &hdCabButton, &mtCabButton })
    {
        cab->setClickingTogglesState (true);
        colourButton (*cab, kCabColours);
        addAndMakeVisible (cab);
    }

    // Per-side tables indexed by side: 0 is the HD15, 1 the MT15.
    static const char* const irIds[] = { "hdIr", "mtIr" };
    static const char* const phaseIds[] = { "hdPhase", "mtPhase" };
    static const char* const cabSizeIds[] = { "hdCabSize", "mtCabSize" };
    static const char* const phaseTips[] = { "Invert the phase (polarity) of the Zodadozi 15 side",
                                             "Invert the phase (polarity) of the MT 15 side" };

    for (int side = 0; side < 2; ++side)
    {
        auto& load = irLoadButtons[side];
        load.setButtonText (kLoadIrText);
        load.setTooltip (kLoadIrTooltip);
        load.onClick = [this, side] { chooseImpulse (side); };

        auto& toggle = irToggles[side];
        toggle.setButtonText ("IR");
        toggle.setClickingTogglesState (true);
        toggle.setTooltip ("Use the loaded impulse response (off = back to the built-in cab)");

        auto& remove = irRemoveButtons[side];
        remove.setButtonText ("x");
        remove.setTooltip ("Remove the impulse response");
        remove.onClick = [this, side] { removeImpulse (side); };

        for (auto* b : { &load, &toggle, &remove })
        {
            colourButton (*b, kImpulseColours);
            addAndMakeVisible (b);
        }
        // Only the IR toggle is bound; the load and remove buttons act through chooseImpulse and
        // removeImpulse.
        irAttachments[side] = bindButton (processor.apvts, irIds[side], toggle);

        auto& phase = phaseToggles[side];
        phase.setButtonText (juce::String::fromUTF8 ("\xc3\x98")); // U+00D8
        phase.setClickingTogglesState (true);
        phase.setTooltip (phaseTips[side]);
        colourButton (phase, kImpulseColours);
        addAndMakeVisible (phase);
        phaseAttachments[side] = bindButton (processor.apvts, phaseIds[side], phase);

        auto& size = cabSizeBoxes[side];
        // Items go in before bindBox so the attachment's first update can select one; ids start at
        // 1 because a ComboBox treats 0 as no selection.
        size.addItem ("1x12 cab", 1);
        size.addItem ("2x12 cab", 2);
        size.addItem ("4x12 cab", 3);
        size.setTooltip ("Speaker cabinet size: bigger boxes have more low end and a darker top (both real cabs are 1x12)");
        addAndMakeVisible (size);
        cabSizeAttachments[side] = bindBox (processor.apvts, cabSizeIds[side], size);
    }
}

void MainView::buildLinkToggle()
{
    linkToggle.setButtonText (juce::String::fromUTF8 ("Link amp knobs  \xe2\x87\x85")); // U+21C5
    linkToggle.setClickingTogglesState (true);
    linkToggle.setTooltip ("Turn a knob on one amp and the matching knob on the other moves by the same amount "
                           "(Drive/Gain, Level/Master, Treble, Middle, Bass, Presence; on the MT 15's clean "
                           "channel Drive follows Clean Volume)");
    colourButton (linkToggle, kLinkColours);
    addAndMakeVisible (linkToggle);
    linkAttachment = bindButton (processor.apvts, "linkAmps", linkToggle);
}

void MainView::buildMatchAndSync()
{
    matchToggle.setButtonText ("Match levels");
    matchToggle.setClickingTogglesState (true);
    matchToggle.setTooltip ("Keeps the two amps equally loud: it listens to both and evens them out over a "
                            "couple of seconds. The Handsome / MT 15 level faders still set the balance on "
                            "top of this.");
    colourButton (matchToggle, kLinkColours);
    addAndMakeVisible (matchToggle);
    matchAttachment = bindButton (processor.apvts, "matchLevels", matchToggle);

    // Index 0 is the tremolo, 1 the delay; the toggles and boxes are not added to this view here
    // but placed by buildPedalboard.
    static const char* const syncIds[] = { "tremSync", "tlSync" };
    static const char* const divIds[] = { "tremDiv", "tlDiv" };
    static const char* const syncTips[] = { "Lock the tremolo rate to the song tempo",
                                            "Lock the delay time to the song tempo" };
    for (int i = 0; i < 2; ++i)
    {
        auto& sync = syncToggles[i];
        sync.setButtonText ("Sync");
        sync.setClickingTogglesState (true);
        sync.setTooltip (syncTips[i]);
        colourButton (sync, kSyncColours);
        syncAttachments[i] = bindButton (processor.apvts, syncIds[i], sync);

        auto& div = divBoxes[i];
        int itemId = 1;
        for (auto* text : kNoteValues)
            div.addItem (text, itemId++);
        div.setTooltip ("Note value (. = dotted, T = triplet)");
        divAttachments[i] = bindBox (processor.apvts, divIds[i], div);
    }
}

void MainView::buildMicPositionSliders()
{
    for (auto* slider : { &hdMicPosSlider, &mtMicPosSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setScrollWheelEnabled (false);
        slider->setTitle ("Mic position");
        addAndMakeVisible (slider);
    }
    // Attachments come after the sliders are set up, each binding one side's mic position
    // parameter.
    hdMicPosAttachment = std::make_unique<ui::SliderAttachment> (
        processor.apvts, "hdMicPos", hdMicPosSlider);
    mtMicPosAttachment = std::make_unique<ui::SliderAttachment> (
        processor.apvts, "mtMicPos", mtMicPosSlider);
}

void MainView::buildSizeChooserAndScene()
{
    static const char* const sizeNames[] = { "Small", "Medium", "Large", "Full" };
    for (int i = 0; i < 4; ++i)
        sizeBox.addItem (sizeNames[i], i + 1);
    sizeBox.setTitle ("Window size");
    sizeBox.onChange = [this]
    {
        // Item id n picks scales[n - 1]; Medium, id 2, scales the 1100 x 1446 canvas by 0.65 to
        // 715 x 939.9. Without an onScaleChosen handler the choice does nothing.
        static const float scales[] = { 0.5f, 0.65f, 0.8f, 1.0f };
        const int id = sizeBox.getSelectedId();
        if (id >= 1 && id <= 4 && onScaleChosen)
            onScaleChosen (scales[id - 1]);
    };
    addAndMakeVisible (sizeBox);

    scene.onAmpClicked = [this] (int amp) { selectAmp (amp); };
    scene.setTitle ("Studio scene: click an amp to highlight its faceplate");
}

void MainView::buildPresetChooser()
{
    // Programs with empty names get no item; the rest keep id = program index + 1, so the ids can
    // have gaps.
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        const auto name = processor.getProgramName (i);
        if (name.isNotEmpty())
            presetBox.addItem (name, i + 1);
    }
    // No notification, so showing the current program does not call setCurrentProgram again.
    presetBox.setSelectedId (processor.getCurrentProgram() + 1, juce::dontSendNotification);
    presetBox.onChange = [this]
    {
        const int id = presetBox.getSelectedId();
        // Id 0 means nothing is selected and is ignored.
        if (id >= 1)
            processor.setCurrentProgram (id - 1);
    };
    addAndMakeVisible (presetBox);
}

void MainView::selectAmp (int amp)
{
    // Both faces repaint because the highlight moves from one to the other.
    highlightedAmp = amp;
    hdFace.repaint();
    mtFace.repaint();
    // Polls only once the timer runs, so during construction the constructor's own poll does it.
    if (isTimerRunning())
        poll (false);
    repaint();
}
