#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ChoiceGroup.h"
#include "Chooser.h"
#include "FaceView.h"
#include "FootSwitch.h"
#include "HScrollViewport.h"
#include "KelmLookAndFeel.h"
#include "Knob.h"
#include "PluginProcessor.h"
#include "SceneView.h"
#include "Switch.h"
#include "VUMeter.h"

#include <functional>
#include <map>
#include <memory>

// The editor's content: one fixed 1100 x 1446 design canvas holding every control, the
// studio scene, the two VU meters, both amp faceplates and the scrolling pedalboard. The
// editor window scales it as a whole. A 30 Hz timer polls the processor and keeps every
// display that the parameter attachments do not drive up to date.
class MainView : public juce::Component,
                 public juce::Timer
{
public:
    using ChoiceGroup = ui::ChoiceGroup;

    // A linked drag in progress: the partner knob that follows and the dragged knob's plain
    // value at the previous step.
    struct LinkDrag
    {
        juce::String partnerId;
        double lastValue = 0.0;
    };

    explicit MainView (KelmMarquettProcessor& processor);
    ~MainView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The 30 Hz tick: polls the processor while the view can be seen, and does nothing while
    // it is hidden or its window minimised.
    void timerCallback() override;

    // Faceplate painters (the faces' paint callbacks read the images and flags below).
    static void paintHead  (juce::Graphics& g, juce::Rectangle<float> body, const juce::Image& tolex, const juce::Image& panel, int seed);
    static void paintJewel (juce::Graphics& g, float cx, float cy, bool lit);
    void paintCameo  (juce::Graphics& g, juce::Point<float> centre, float radius) const;
    void paintHdFace (juce::Graphics& g) const;
    void paintMtFace (juce::Graphics& g) const;

    // Opens the impulse-response file chooser for a side (0 HD15, 1 MT15) and returns at once.
    void chooseImpulse (int side);

    // The 22 pedal knobs in pedalboard order, and the MT15 faceplate controls in child order.
    static const char* const kPedalKnobIds[22];
    static const char* const kMtFaceIds[15];

    // The design canvas.
    static constexpr int kWidth = 1100;
    static constexpr int kHeight = 1446;

private:
    friend class MainViewTestAccess;

    ui::Knob* addKnob (const char* id, const char* caption, juce::Colour captionColour);
    void addSwitch (const char* id, const char* offText, const char* onText, juce::Colour textColour);
    void addChoice (const char* id, std::initializer_list<std::pair<const char*, int>> options);

    // Construction steps for the buttons, choosers and sliders around the scene.
    void addMicRow (juce::OwnedArray<juce::TextButton>& row, const char* paramId);
    void buildCabAndImpulseRows();
    void buildLinkToggle();
    void buildMatchAndSync();
    void buildMicPositionSliders();
    void buildPedalboard();
    void buildFaceplates();
    void buildSizeChooserAndScene();
    void buildPresetChooser();
    void buildImages();
    void selectAmp (int amp);

    // Brings every display the attachments do not drive up to date with the processor,
    // repainting only what changed. With `jumpMeters` the needles go straight to the level
    // of now instead of taking a step towards it.
    void poll (bool jumpMeters);

    void layoutSideRow (int offset, juce::OwnedArray<juce::TextButton>& micButtons, juce::TextButton& cabButton,
                        juce::Slider& micPosSlider, const char* const (&mixIds)[3]);

    void paintPedalboard (juce::Graphics& g);
    void inkRule (juce::Graphics& g, float y, int seed) const;

    // Amp-knob linking: the three slider callbacks of each linked knob, and the partner rule.
    void linkDragStarted (const juce::String& id);
    void linkValueChanged (const juce::String& id);
    void linkDragEnded (const juce::String& id);
    juce::String linkPartner (const juce::String& id, bool lead) const;
    void endOpenLinkGestures();

    // Impulse responses: what happens with a chosen file (empty = cancelled), and removal.
    void impulseChosen (int side, const juce::File& file);
    void removeImpulse (int side);

    // The load button's text and tooltip while a side has no impulse response.
    static constexpr const char* kLoadIrText = "Load IR...";
    static constexpr const char* kLoadIrTooltip = "Load a speaker-cab impulse response (WAV / AIFF). It replaces "
                                                  "the built-in cab and mics on this side.";

    // Parameter access by id.
    float rawValue (juce::StringRef id) const;
    bool isOn (juce::StringRef id) const { return rawValue (id) > 0.5f; }
    juce::Component* control (const char* id) const;

    // Text of the level-match readout for a difference in dB (empty when there is nothing
    // meaningful to show).
    static juce::String matchReadoutText (float diffDb);

    KelmMarquettProcessor& processor;
    ui::KelmLookAndFeel lookAndFeel;

    juce::OwnedArray<ui::Knob> knobs;
    juce::OwnedArray<ui::Switch> switches;
    std::map<juce::String, juce::Component*> controls;

    ui::Chooser presetBox;
    juce::Slider hdMicPosSlider, mtMicPosSlider;
    ui::SceneView scene;
    ui::VUMeter hdMeter, mtMeter;

    juce::TextButton hdCabButton, mtCabButton;
    juce::TextButton irLoadButtons[2], irToggles[2], irRemoveButtons[2], phaseToggles[2];
    juce::TextButton linkToggle, matchToggle;
    std::unique_ptr<juce::ButtonParameterAttachment> linkAttachment, matchAttachment;

    juce::TextButton syncToggles[2];
    ui::Chooser divBoxes[2], cabSizeBoxes[2];
    std::unique_ptr<juce::ButtonParameterAttachment> syncAttachments[2];
    std::unique_ptr<juce::ComboBoxParameterAttachment> divAttachments[2], cabSizeAttachments[2];

    float matchReadoutKey = 0.0f;
    std::map<juce::String, LinkDrag> linkDrags;

    std::unique_ptr<juce::ButtonParameterAttachment> phaseAttachments[2], irAttachments[2];
    std::unique_ptr<juce::FileChooser> fileChooser;

    juce::OwnedArray<ChoiceGroup> choices;
    juce::OwnedArray<ui::FootSwitch> footSwitches;
    juce::OwnedArray<juce::ButtonParameterAttachment> footSwitchAttachments;

public:
    // Set by the editor window; the window-size chooser calls it with the chosen scale.
    std::function<void (float)> onScaleChosen;

private:
    ui::FaceView hdFace, mtFace, pedalFace;
    ui::HScrollViewport pedalViewport;

public:
    // The window-size chooser; the editor window shows its current scale in it.
    ui::Chooser sizeBox;

private:
    juce::Image backgroundImage;

    juce::OwnedArray<juce::TextButton> hdMicButtons, mtMicButtons;
    std::unique_ptr<juce::ButtonParameterAttachment> hdCabAttachment, mtCabAttachment;
    std::unique_ptr<ui::SliderAttachment> hdMicPosAttachment, mtMicPosAttachment;

    juce::Image hdTolex, mtTolex, hdPanel, mtPanel;
    juce::Image cameoPhoto;

    // Set by a tick skipped while the view could not be seen; the next poll catches up.
    bool pollSkipped = false;

    int highlightedAmp = 0;
    bool mtLeadShown = false;
    bool hdJewelLit = true, mtJewelLit = true;
    bool pedalLit[6] = { false, false, false, false, true, true };

    // Where warnings go; a message box by default.
    std::function<void (const juce::String& title, const juce::String& message)> showWarning;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
