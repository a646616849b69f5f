// The 30 Hz poll: brings every display the parameter attachments do not drive up to date,
// repainting only what changed, and rests while nobody can see the view.
#include "MainView.h"

#include "Pedalboard.h"

#include <cmath>

namespace
{
// Mix knob ids per side, shown only while that side's mic choice is 3.
const char* const kHdMixIds[] = { "hdMixRibbon", "hdMix103", "hdMix57" };
const char* const kMtMixIds[] = { "mtMixRibbon", "mtMix103", "mtMix57" };
// Lead- and clean-channel controls at shared places on the MT 15 face; exactly one set is visible
// at a time.
const char* const kLeadIds[] = { "mtGain", "mtLeadTreble", "mtLeadMid", "mtLeadBass", "mtOverdrive" };
const char* const kCleanIds[] = { "mtCleanVol", "mtCleanTreble", "mtCleanMid", "mtCleanBass", "mtBoost" };
const char* const kYdAIds[] = { "ydAGain", "ydATone", "ydALevel" };
const char* const kYdBIds[] = { "ydBGain", "ydBTone", "ydBLevel" };

// Key sentinels for the readout; they differ by 1, so switching between off and a non-finite
// difference still passes the change test and repaints.
constexpr float kReadoutOff = -9999.0f;
constexpr float kReadoutUnknown = -9998.0f;

// Choice index of a parameter value: nearest integer, halves away from zero.
int choiceIndex (float v)
{
    // A non-finite value falls back to index 0; 2.5 gives 3 and -0.5 gives -1.
    return std::isfinite (v) ? (int) std::lround (v) : 0;
}

// The helpers below accept null, since control(id) returns null for ids the view lacks.
void fade (juce::Component* c, float alpha)
{
    if (c != nullptr)
        c->setAlpha (alpha); // repaints only when the stored alpha changes
}

void show (juce::Component* c, bool visible)
{
    if (c != nullptr)
        c->setVisible (visible);
}

void enable (juce::Component* c, bool enabled)
{
    if (c != nullptr)
        c->setEnabled (enabled);
}
} // namespace

// Runs the poll only while the view can be seen.
void MainView::timerCallback()
{
    // isShowing() also asks the window whether it is minimised.
    if (! isShowing())
    {
        // Remembers that polls were missed, so the next visible one jumps the meters instead of
        // easing from stale peaks.
        pollSkipped = true;
        return;
    }
    poll (pollSkipped);
    pollSkipped = false;
}

// jumpMeters sets the meters straight to the current peaks; otherwise they follow them gradually.
void MainView::poll (bool jumpMeters)
{
    if (jumpMeters)
    {
        hdMeter.jumpToPeak (processor.meterHd.load());
        mtMeter.jumpToPeak (processor.meterMt.load());
    }
    else
    {
        hdMeter.followPeak (processor.meterHd.load());
        mtMeter.followPeak (processor.meterMt.load());
    }

    // Starts from the scene's current state so any field not set here keeps its value and does not
    // count as a change.
    ui::SceneView::SceneState now = scene.state;
    now.focusAmp = highlightedAmp;
    now.hdMic = choiceIndex (rawValue ("hdMic"));
    now.mtMic = choiceIndex (rawValue ("mtMic"));
    now.hdMicPos = rawValue ("hdMicPos");
    now.mtMicPos = rawValue ("mtMicPos");
    // Cab sizes are cast, which truncates toward zero, unlike the rounded mic choices.
    now.hdCabSize = (int) rawValue ("hdCabSize");
    now.mtCabSize = (int) rawValue ("mtCabSize");
    now.hdCab = isOn ("hdCab");
    now.mtCab = isOn ("mtCab");
    now.hdOn = isOn ("hdOn");
    now.mtOn = isOn ("mtOn");

    // This order must match kPedals, and kPedals must hold no more than six pedals.
    bool* const sceneLights[6] = { &now.riotOn, &now.ydOn, &now.vizuvOn, &now.tremOn, &now.tlOn, &now.bsOn };
    bool pedalsChanged = false;
    for (size_t i = 0; i < kPedals.size(); ++i)
    {
        const bool on = isOn (kPedals[i].onParamId);
        *sceneLights[i] = on;
        // pedalLit holds the states last drawn, so the pedal face repaints only when a pedal
        // switches.
        if (pedalLit[i] != on)
        {
            pedalLit[i] = on;
            pedalsChanged = true;
        }
    }

    // Scene: write and repaint only when something it shows differs.
    if (scene.state != now)
    {
        scene.state = now;
        scene.repaint();
    }

    if (pedalsChanged)
        pedalFace.repaint();

    // Microphone rows and the mix knobs of a side set to "Mix".
    for (auto* b : hdMicButtons)
        b->setToggleState ((int) b->getProperties()["micValue"] == now.hdMic, juce::dontSendNotification);
    for (auto* b : mtMicButtons)
        b->setToggleState ((int) b->getProperties()["micValue"] == now.mtMic, juce::dontSendNotification);
    for (auto* id : kHdMixIds)
        show (control (id), now.hdMic == 3);
    for (auto* id : kMtMixIds)
        show (control (id), now.mtMic == 3);

    // Impulse-response rows; while a response replaces the modelled cab, the cab and mic
    // controls of that side are faded.
    static const char* const irIds[] = { "hdIr", "mtIr" };
    for (int side = 0; side < 2; ++side)
    {
        // dim needs both a loaded response and that side's response switch on.
        const bool loaded = processor.irLoaded[side].load();
        const bool dim = loaded && isOn (irIds[side]);

        juce::String name;
        const auto path = processor.getIrPath (side);
        // The name is shown only for an absolute path to an existing file; a loaded response whose
        // file has gone leaves the button text empty.
        if (juce::File::isAbsolutePath (path))
        {
            const juce::File file (path);
            if (file.existsAsFile())
                name = file.getFileNameWithoutExtension();
        }

        irLoadButtons[side].setButtonText (loaded ? name : juce::String (kLoadIrText));
        irLoadButtons[side].setTooltip (loaded ? name + " (" + processor.getIrInfo (side) + ") - click to load another"
                                               : juce::String (kLoadIrTooltip));
        // The response toggle and the remove button are usable only while a response is loaded.
        enable (&irToggles[side], loaded);
        show (&irRemoveButtons[side], loaded);

        const float alpha = dim ? 0.4f : 1.0f;
        for (auto* b : side == 0 ? hdMicButtons : mtMicButtons)
            fade (b, alpha);
        fade (side == 0 ? &hdCabButton : &mtCabButton, alpha);
        fade (side == 0 ? &hdMicPosSlider : &mtMicPosSlider, alpha);
    }

    hdCabButton.setButtonText (now.hdCab ? "Cab on" : "Cab off");
    mtCabButton.setButtonText (now.mtCab ? "Cab on" : "Cab off");

    // Each group lights the button of its parameter's current choice.
    for (auto* group : choices)
        group->light (group->currentChoice (processor.apvts));

    // Tempo sync: the free-running control is dimmed, the note value enabled.
    const bool tremSync = isOn ("tremSync");
    const bool tlSync = isOn ("tlSync");
    // The free rate or time control is faded to 0.35 and disabled under sync, while its note-value
    // box is enabled.
    fade (control ("tremRate"), tremSync ? 0.35f : 1.0f);
    enable (control ("tremRate"), ! tremSync);
    fade (control ("tlTime"), tlSync ? 0.35f : 1.0f);
    enable (control ("tlTime"), ! tlSync);
    enable (&divBoxes[0], tremSync);
    enable (&divBoxes[1], tlSync);

    // Level-match readout, repainted when its rounded value changes.
    float key = kReadoutOff;
    if (isOn ("matchLevels"))
    {
        const float d = processor.matchDiffDb.load();
        // The key is the difference in tenths of a decibel: 1.26 gives 13, so 1.31 (13) repaints
        // nothing but 1.36 (14) does.
        key = std::isfinite (d) ? std::round (10.0f * d) : kReadoutUnknown;
    }
    // Keys are whole numbers or sentinels, so any real change moves the key by at least 1.
    if (std::abs (key - matchReadoutKey) > 0.5f)
    {
        matchReadoutKey = key;
        // The strip at 1240 to 1262 covers the readout drawn at 1064, moved 180, and is clipped to
        // the view.
        repaint (juce::Rectangle<int> (812, 1240, 268, 22).getIntersection (getLocalBounds()));
    }

    // Channel B fades the A knobs to 0.4 and the reverse for channel A; both sets stay usable.
    const bool channelB = isOn ("ydChannel");
    for (auto* id : kYdAIds)
        fade (control (id), channelB ? 0.4f : 1.0f);
    for (auto* id : kYdBIds)
        fade (control (id), channelB ? 1.0f : 0.4f);

    const bool lead = isOn ("mtChannel");
    for (auto* id : kLeadIds)
        show (control (id), lead);
    for (auto* id : kCleanIds)
        show (control (id), ! lead);
    // mtLeadShown caches the channel last drawn, so the MT 15 face repaints only on a switch.
    if (mtLeadShown != lead)
    {
        mtLeadShown = lead;
        mtFace.repaint();
    }

    // Both faces repaint when either power jewel changes, and the cached states are updated first.
    if (hdJewelLit != now.hdOn || mtJewelLit != now.mtOn)
    {
        hdJewelLit = now.hdOn;
        mtJewelLit = now.mtOn;
        hdFace.repaint();
        mtFace.repaint();
    }

    // Programs count from 0 and box ids from 1, so program 0 is item 1; the box updates without
    // notifying, so no program change is sent back.
    const int programId = processor.getCurrentProgram() + 1;
    if (presetBox.getSelectedId() != programId)
        presetBox.setSelectedId (programId, juce::dontSendNotification);
}
