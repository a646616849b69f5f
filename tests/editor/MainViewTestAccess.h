#pragma once

#include "MainView.h"
#include "ToolkitTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// The main view's tests reach its private members through this one class (a friend of
// MainView); nothing else in the tests touches its internals.
class MainViewTestAccess
{
public:
    static juce::Component* control (MainView& v, const char* id) { return v.control (id); }
    static const std::map<juce::String, juce::Component*>& controls (MainView& v) { return v.controls; }
    static int knobCount (MainView& v) { return v.knobs.size(); }
    static int switchCount (MainView& v) { return v.switches.size(); }
    static juce::OwnedArray<MainView::ChoiceGroup>& choices (MainView& v) { return v.choices; }
    static juce::OwnedArray<juce::TextButton>& micButtons (MainView& v, int side) { return side == 0 ? v.hdMicButtons : v.mtMicButtons; }
    static juce::TextButton& cabButton (MainView& v, int side) { return side == 0 ? v.hdCabButton : v.mtCabButton; }
    static juce::TextButton& irLoad (MainView& v, int side) { return v.irLoadButtons[side]; }
    static juce::TextButton& irToggle (MainView& v, int side) { return v.irToggles[side]; }
    static juce::TextButton& irRemove (MainView& v, int side) { return v.irRemoveButtons[side]; }
    static juce::TextButton& phaseToggle (MainView& v, int side) { return v.phaseToggles[side]; }
    static juce::TextButton& syncToggle (MainView& v, int i) { return v.syncToggles[i]; }
    static juce::ComboBox& divBox (MainView& v, int i) { return v.divBoxes[i]; }
    static juce::ComboBox& cabSizeBox (MainView& v, int side) { return v.cabSizeBoxes[side]; }
    static juce::ComboBox& presetBox (MainView& v) { return v.presetBox; }
    static juce::Slider& micPosSlider (MainView& v, int side) { return side == 0 ? v.hdMicPosSlider : v.mtMicPosSlider; }
    static juce::TextButton& linkToggle (MainView& v) { return v.linkToggle; }
    static juce::TextButton& matchToggle (MainView& v) { return v.matchToggle; }
    static ui::SceneView& scene (MainView& v) { return v.scene; }
    static ui::VUMeter& meter (MainView& v, int side) { return side == 0 ? v.hdMeter : v.mtMeter; }
    static ui::FaceView& hdFace (MainView& v) { return v.hdFace; }
    static ui::FaceView& mtFace (MainView& v) { return v.mtFace; }
    static ui::FaceView& pedalFace (MainView& v) { return v.pedalFace; }
    static ui::HScrollViewport& pedalViewport (MainView& v) { return v.pedalViewport; }
    static juce::OwnedArray<ui::FootSwitch>& footSwitches (MainView& v) { return v.footSwitches; }
    static float matchReadoutKey (MainView& v) { return v.matchReadoutKey; }
    static int highlightedAmp (MainView& v) { return v.highlightedAmp; }

    static juce::String matchReadoutText (float diffDb) { return MainView::matchReadoutText (diffDb); }

    // One poll of the processor, as a tick of a view on the screen makes it (a view in a test
    // is usually on no screen, where its ticks rest).
    static void poll (MainView& v) { v.poll (false); }

    // The chooser's result without a dialog (an empty file is a cancelled dialog).
    static void chooseFile (MainView& v, int side, const juce::File& file) { v.impulseChosen (side, file); }
    static void removeImpulse (MainView& v, int side) { v.irRemoveButtons[side].onClick(); }

    // Collects the warnings the view would show in a message box.
    static std::shared_ptr<std::vector<std::pair<juce::String, juce::String>>> captureWarnings (MainView& v)
    {
        auto shown = std::make_shared<std::vector<std::pair<juce::String, juce::String>>>();
        v.showWarning = [shown] (const juce::String& title, const juce::String& message)
        { shown->emplace_back (title, message); };
        return shown;
    }
};

namespace kelm::test
{
using toolkit::clickOn;
using toolkit::GestureCounter;
using toolkit::mouseAt;

// A mouse drag on a slider, pressed at its centre and moved up by a number of pixels
// (negative = down). The value bubble is switched off: it is a desktop window of its own,
// which the test display cannot host.
inline void pressSlider (juce::Slider& slider)
{
    slider.setPopupDisplayEnabled (false, false, nullptr);
    slider.mouseDown (mouseAt (slider, slider.getLocalBounds().toFloat().getCentre()));
}

inline void moveSlider (juce::Slider& slider, int pixelsUp)
{
    const auto start = slider.getLocalBounds().toFloat().getCentre();
    slider.mouseDrag (mouseAt (slider, start.translated (0.0f, (float) -pixelsUp), {}, start));
}

inline void releaseSlider (juce::Slider& slider, int pixelsUp)
{
    const auto start = slider.getLocalBounds().toFloat().getCentre();
    slider.mouseUp (mouseAt (slider, start.translated (0.0f, (float) -pixelsUp), {}, start));
}

// Press, move one pixel at a time, and release unless `release` is false.
inline void dragSlider (juce::Slider& slider, int pixelsUp, bool release = true)
{
    pressSlider (slider);
    const int step = pixelsUp < 0 ? -1 : 1;
    for (int moved = step; moved != pixelsUp + step; moved += step)
        moveSlider (slider, moved);
    if (release)
        releaseSlider (slider, pixelsUp);
}

// A processor with its main view, as the editor window builds it.
struct MainViewRig
{
    KelmMarquettProcessor processor;
    std::unique_ptr<MainView> view = std::make_unique<MainView> (processor);

    juce::RangedAudioParameter& param (const char* id) { return *processor.apvts.getParameter (id); }
    float raw (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }
    void set (const char* id, float plain) { param (id).setValueNotifyingHost (param (id).convertTo0to1 (plain)); }
    void tick() { MainViewTestAccess::poll (*view); }
    juce::Component* control (const char* id) { return MainViewTestAccess::control (*view, id); }
};
} // namespace kelm::test
