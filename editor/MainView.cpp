/*
 * Builds the whole editor canvas: the constructor creates every knob, switch, choice row,
 * footswitch and button, each bound to a processor parameter, and records knobs and switches by
 * parameter id in the controls map. Later steps find controls by id through control() to give them
 * knob styles and linking callbacks and to move them into the pedalboard and faceplate views, so
 * those steps must run after the controls exist. Construction ends by picking the first amp,
 * polling once and starting the 30 Hz timer. The destructor stops the timer, ends open link
 * gestures and detaches slider callbacks and the look-and-feel before the members go.
 */
#include "MainView.h"

#include "Palette.h"
#include "Pedalboard.h"
#include "Textures.h"

#include <BinaryData.h>

namespace
{
// One amp or studio knob: its parameter id and the caption drawn under it.
struct KnobRow
{
    const char* id;
    const char* caption;
};

// One two-way switch: its parameter id and the texts for its off and on positions.
struct SwitchRow
{
    const char* id;
    const char* offText;
    const char* onText;
};

// Caption colours of the HD15 and MT15 controls; the studio and pedal controls use palette colours
// instead.
const juce::Colour kHdCaption { 0xff3a2a1c };
const juce::Colour kMtCaption { 0xfff3eee2 };

const KnobRow kHdKnobs[] = {
    { "hdDrive", "Drive" }, { "hdBass", "Bass" }, { "hdMid", "Middle" },
    { "hdTreble", "Treble" }, { "hdPresence", "Presence" }, { "hdLevel", "Level" },
};

const SwitchRow kHdSwitches[] = {
    { "hdTriode", "15 W", "7 W" }, { "hdOn", "Standby", "Power" },
};

const KnobRow kMtKnobs[] = {
    { "mtGain", "Gain" }, { "mtMaster", "Master" }, { "mtLeadTreble", "Treble" },
    { "mtLeadMid", "Middle" }, { "mtLeadBass", "Bass" }, { "mtCleanVol", "Volume" },
    { "mtCleanTreble", "Treble" }, { "mtCleanMid", "Middle" }, { "mtCleanBass", "Bass" },
    { "mtPresence", "Presence" },
};

const SwitchRow kMtSwitches[] = {
    { "mtOverdrive", "Pull", "Overdrive" }, { "mtBoost", "Pull", "Boost" },
    { "mtChannel", "Clean", "Lead" }, { "mtHalf", "15 W", "7 W" }, { "mtOn", "Standby", "Power" },
};

// Captions repeat (Ribbon, TLM 103 and SM57 for each side), so only the ids tell these knobs
// apart.
const KnobRow kStudioKnobs[] = {
    { "inputGain", "In" }, { "gate", "Gate" }, { "width", "Width" }, { "outputGain", "Out" },
    { "hdMix", "Handsome" }, { "mtMix", "MT 15" },
    { "hdMixRibbon", "Ribbon" }, { "hdMix103", "TLM 103" }, { "hdMix57", "SM57" },
    { "mtMixRibbon", "Ribbon" }, { "mtMix103", "TLM 103" }, { "mtMix57", "SM57" },
};

// Index for index the captions of kPedalKnobIds; both arrays hold 22 entries, as the constructor's
// loop assumes.
const char* const kPedalCaptions[22] = {
    "Dist", "Level", "Tone", "A Gain", "A Tone", "A Level", "B Gain", "B Tone", "B Level",
    "Boost", "Tone", "Rate", "Depth", "Time", "Repeats", "Mix", "Filter", "Mod",
    "Decay", "Pre-delay", "Mix", "Tone",
};

// The "Both Amps" knobs, with the word their tooltip uses (none for the master).
struct BothRow
{
    const char* id;
    const char* caption;
};

// The six knobs that act on both amps at once; bothMaster gets its own tooltip in the constructor.
const BothRow kBothKnobs[] = {
    { "bothGain", "Gain" }, { "bothBass", "Bass" }, { "bothMid", "Middle" },
    { "bothTreble", "Treble" }, { "bothPresence", "Presence" }, { "bothMaster", "Master" },
};

// The amp knobs whose drags can move their partner on the other amp.
const char* const kLinkedKnobIds[] = {
    "hdDrive", "hdLevel", "hdTreble", "hdMid", "hdBass", "hdPresence",
    "mtGain", "mtMaster", "mtLeadTreble", "mtLeadMid", "mtLeadBass",
    "mtCleanVol", "mtCleanTreble", "mtCleanMid", "mtCleanBass", "mtPresence",
};

// Every HD15 control, which buildFaceplates moves onto the HD15 face in this order.
const char* const kHdFaceIds[] = {
    "hdOn", "hdTriode", "hdPresence", "hdBass", "hdMid", "hdTreble", "hdLevel", "hdDrive",
};
} // namespace

// Pedalboard order; buildPedalboard adds the knobs to the pedal face in this sequence.
const char* const MainView::kPedalKnobIds[22] = {
    "riotDist", "riotLevel", "riotTone",
    "ydAGain", "ydATone", "ydALevel", "ydBGain", "ydBTone", "ydBLevel",
    "vizuvBoost", "vizuvTone",
    "tremRate", "tremDepth",
    "tlTime", "tlRepeats", "tlMix", "tlFilter", "tlMod",
    "bsDecay", "bsPre", "bsMix", "bsTone",
};

// All ten MT15 knobs and five switches; buildFaceplates makes them children of the MT15 face in
// this order.
const char* const MainView::kMtFaceIds[15] = {
    "mtOn", "mtHalf", "mtPresence", "mtMaster", "mtCleanBass", "mtCleanMid", "mtCleanTreble",
    "mtBoost", "mtCleanVol", "mtLeadBass", "mtLeadMid", "mtLeadTreble", "mtOverdrive",
    "mtGain", "mtChannel",
};

MainView::MainView (KelmMarquettProcessor& p)
    : processor (p),
      showWarning ([] (const juce::String& title, const juce::String& message)
                   {
                       // Shown asynchronously, so the caller carries on at once.
                       juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                               title, message);
                   })
{
    // Colours for combo boxes, popup menus, value bubbles and tooltips; children with no
    // look-and-feel of their own pick these up once it is set on this view below.
    lookAndFeel.setColour (juce::ComboBox::backgroundColourId, site::maple);
    lookAndFeel.setColour (juce::ComboBox::textColourId, site::ink);
    lookAndFeel.setColour (juce::ComboBox::outlineColourId, site::ink.withAlpha ((juce::uint8) 0x99));
    lookAndFeel.setColour (juce::ComboBox::arrowColourId, site::walnut);
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, site::plaster);
    lookAndFeel.setColour (juce::PopupMenu::textColourId, site::ink);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, site::walnut);
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    lookAndFeel.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xf2f3eee2));
    lookAndFeel.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff2b2b33));
    lookAndFeel.setColour (juce::TooltipWindow::textColourId, juce::Colour (0xff2b2b33));

    // The meters are labelled by channel: the HD15 on the left, the MT15 on the right.
    hdMeter.caption = "HD15 - L";
    mtMeter.caption = "MT15 - R";

    setLookAndFeel (&lookAndFeel);

    // Amp controls, studio knobs, pedal knobs, choice rows.
    for (auto& k : kHdKnobs)
        addKnob (k.id, k.caption, kHdCaption);
    for (auto& s : kHdSwitches)
        addSwitch (s.id, s.offText, s.onText, kHdCaption);
    for (auto& k : kMtKnobs)
        addKnob (k.id, k.caption, kMtCaption);
    for (auto& s : kMtSwitches)
        addSwitch (s.id, s.offText, s.onText, kMtCaption);
    for (auto& k : kStudioKnobs)
        addKnob (k.id, k.caption, pal2::uiInk);
    for (int i = 0; i < 22; ++i)
        addKnob (kPedalKnobIds[i], kPedalCaptions[i], pal2::pedalInk);

    addChoice ("riotVoice", { { "Org", 0 }, { "Tight", 1 }, { "Vint", 2 } });
    addChoice ("ydChannel", { { "A - drive", 0 }, { "B - dist", 1 } });
    addChoice ("tlPing", { { "Wide", 0 }, { "Ping-pong", 1 } });
    addChoice ("bsType", { { "Room", 0 }, { "Plate", 1 }, { "Spring", 2 } });

    // Footswitches, one per pedal.
    for (auto& pedal : kPedals)
    {
        // The OwnedArray owns each footswitch; its attachment, kept in a parallel array, binds it
        // to the pedal's on parameter, which must exist because the pointer is dereferenced.
        auto* fs = footSwitches.add (new ui::FootSwitch());
        fs->setName ("footswitch");
        fs->setClickingTogglesState (true);
        fs->setTitle (juce::String (pedal.name) + " on/off");
        addAndMakeVisible (fs);
        footSwitchAttachments.add (new juce::ButtonParameterAttachment (
            *processor.apvts.getParameter (pedal.onParamId), *fs, nullptr));
    }

    addMicRow (hdMicButtons, "hdMic");
    addMicRow (mtMicButtons, "mtMic");

    buildCabAndImpulseRows();

    // Knob looks: chicken-heads on the HD15, knurled knobs on the MT15.
    for (auto& k : kHdKnobs)
        if (auto* knob = dynamic_cast<ui::Knob*> (control (k.id)))
            knob->slider.getProperties().set ("knobStyle", 1);
    // Styles 1 and 2 are read by the look-and-feel's rotary painter; the studio and pedal knobs
    // get no style property here.
    for (auto& k : kMtKnobs)
        if (auto* knob = dynamic_cast<ui::Knob*> (control (k.id)))
            knob->slider.getProperties().set ("knobStyle", 2);

    buildLinkToggle();

    for (auto& row : kBothKnobs)
    {
        auto* knob = addKnob (row.id, row.caption, site::plaster);
        // For Bass the tooltip reads "Turns the bass of both amps up or down together (centre = as
        // set on each amp)".
        if (juce::String (row.id) == "bothMaster")
            knob->slider.setTooltip ("Volume of both amps together");
        else
            knob->slider.setTooltip ("Turns the " + juce::String (row.caption).toLowerCase()
                                     + " of both amps up or down together (centre = as set on each amp)");
    }

    buildMatchAndSync();

    // Each linked knob's three callbacks carry its own id, so one set of handlers serves all 16
    // knobs; the destructor clears them again.
    for (auto* id : kLinkedKnobIds)
    {
        if (auto* knob = dynamic_cast<ui::Knob*> (control (id)))
        {
            const juce::String paramId (id);
            knob->slider.onDragStart = [this, paramId] { linkDragStarted (paramId); };
            knob->slider.onValueChange = [this, paramId] { linkValueChanged (paramId); };
            knob->slider.onDragEnd = [this, paramId] { linkDragEnded (paramId); };
        }
    }

    // Attached only after buildCabAndImpulseRows has made the two buttons toggles.
    hdCabAttachment = std::make_unique<juce::ButtonParameterAttachment> (
        *processor.apvts.getParameter ("hdCab"), hdCabButton, nullptr);
    mtCabAttachment = std::make_unique<juce::ButtonParameterAttachment> (
        *processor.apvts.getParameter ("mtCab"), mtCabButton, nullptr);
    buildMicPositionSliders();

    // buildPedalboard and buildFaceplates move controls that were first added to this view, plus
    // the sync toggles and note boxes from buildMatchAndSync, into their own views, so they must
    // follow every control-building step.
    buildPedalboard();
    buildFaceplates();
    buildSizeChooserAndScene();
    addAndMakeVisible (scene);
    addAndMakeVisible (hdMeter);
    addAndMakeVisible (mtMeter);
    buildPresetChooser();
    buildImages();

    setSize (kWidth, kHeight);
    // Highlights the HD15 face; the timer is not yet running, so selectAmp does not poll, and the
    // explicit poll below brings the displays up to date.
    selectAmp (0);
    poll (false); // the view is not on the screen yet, but its first paint must be current
    startTimerHz (30);
}

MainView::~MainView()
{
    // No tick may run on a half-destroyed view, and a linked drag cut short by the window
    // closing must not leave the partner's host gesture open.
    // The slider of a knob destroyed in mid-drag still reports the drag's end, after this
    // view's members are gone: detach the linking callbacks first.
    stopTimer();
    endOpenLinkGestures();
    for (auto* id : kLinkedKnobIds)
    {
        if (auto* knob = dynamic_cast<ui::Knob*> (control (id)))
        {
            knob->slider.onDragStart = nullptr;
            knob->slider.onValueChange = nullptr;
            knob->slider.onDragEnd = nullptr;
        }
    }
    // Cleared before the member look-and-feel is destroyed, so no component still refers to it.
    setLookAndFeel (nullptr);
}

ui::Knob* MainView::addKnob (const char* id, const char* caption, juce::Colour captionColour)
{
    // makeKnob's unique_ptr hands ownership to the knobs array; the controls map keeps only a
    // pointer for lookup by id.
    auto* knob = knobs.add (ui::makeKnob (processor.apvts, id, caption, captionColour).release());
    addAndMakeVisible (knob);
    controls[id] = knob;
    return knob;
}

void MainView::addSwitch (const char* id, const char* offText, const char* onText, juce::Colour textColour)
{
    // Switches are owned and indexed the same way as knobs.
    auto* sw = switches.add (ui::makeSwitch (processor.apvts, id, offText, onText, textColour).release());
    addAndMakeVisible (sw);
    controls[id] = sw;
}

void MainView::addChoice (const char* id, std::initializer_list<std::pair<const char*, int>> options)
{
    // Choice groups are not entered in the controls map; their buttons are reached through the
    // choices array, which buildPedalboard walks.
    auto* group = choices.add (ui::makeChoiceGroup (processor.apvts, id, options).release());
    for (auto* button : group->buttons)
        addAndMakeVisible (button);
}

void MainView::buildPedalboard()
{
    // Missing ids are skipped; each control found is taken from this view and put on the pedal
    // face.
    for (auto* id : kPedalKnobIds)
        if (auto* c = control (id))
            pedalFace.addAndMakeVisible (c);
    for (auto* group : choices)
        for (auto* button : group->buttons)
            pedalFace.addAndMakeVisible (button);
    for (auto* fs : footSwitches)
        pedalFace.addAndMakeVisible (fs);
    // The sync toggles and note boxes were never added to this view, so the pedal face is their
    // only parent.
    pedalFace.addAndMakeVisible (syncToggles[0]);
    pedalFace.addAndMakeVisible (divBoxes[0]);
    pedalFace.addAndMakeVisible (syncToggles[1]);
    pedalFace.addAndMakeVisible (divBoxes[1]);

    pedalFace.onPaint = [this] (juce::Graphics& g) { paintPedalboard (g); };
    pedalFace.setSize (ui::pedalboardWidth, ui::pedalboardHeight);

    // false: the viewport does not own the face, which is a member of this view.
    pedalViewport.setViewedComponent (&pedalFace, false);
    // Only the horizontal scroll bar is shown; the board scrolls sideways in 30-pixel steps.
    pedalViewport.setScrollBarsShown (false, true, false, false);
    pedalViewport.setScrollBarThickness (9);
    pedalViewport.getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x9934466b));
    pedalViewport.setSingleStepSizes (30, 30);
    addAndMakeVisible (pedalViewport);
}

void MainView::paintPedalboard (juce::Graphics& g)
{
    ui::paintPedalboard (g, processor.apvts);
}

void MainView::buildFaceplates()
{
    for (auto* id : kHdFaceIds)
        if (auto* c = control (id))
            hdFace.addAndMakeVisible (c);
    for (auto* id : kMtFaceIds)
        if (auto* c = control (id))
            mtFace.addAndMakeVisible (c);

    hdFace.onPaint = [this] (juce::Graphics& g) { paintHdFace (g); };
    mtFace.onPaint = [this] (juce::Graphics& g) { paintMtFace (g); };
    addAndMakeVisible (hdFace);
    addAndMakeVisible (mtFace);
}

void MainView::buildImages()
{
    hdTolex = paint::surfaceTexture (paint::Surface::hdTolex);
    mtTolex = paint::surfaceTexture (paint::Surface::mtTolex);
    hdPanel = paint::surfaceTexture (paint::Surface::hdPanel);
    mtPanel = paint::surfaceTexture (paint::Surface::mtPanel);
    // ImageCache keeps the decoded photo, so a second view reuses it.
    cameoPhoto = juce::ImageCache::getFromMemory (BinaryData::zef_jpg, BinaryData::zef_jpgSize);
    backgroundImage = paint::backdropImage();
}

float MainView::rawValue (juce::StringRef id) const
{
    // An unknown id reads as 0, so isOn reports it as off.
    if (auto* v = processor.apvts.getRawParameterValue (id))
        return v->load();
    return 0.0f;
}

juce::Component* MainView::control (const char* id) const
{
    // find rather than operator[], so a lookup never inserts an entry; unknown ids give nullptr,
    // which every caller in this file checks.
    const auto it = controls.find (id);
    return it != controls.end() ? it->second : nullptr;
}
