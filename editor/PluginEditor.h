#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "MainView.h"
#include "PluginProcessor.h"

// The plug-in window: the 1100 x 1446 design canvas, scaled as a whole by one transform, in a
// vertically scrolling viewport. The window width sets the scale, the height only how much
// of the canvas shows; both are kept in the processor, so the window reopens at its last size.
class KelmMarquettEditor : public juce::AudioProcessorEditor
{
public:
    explicit KelmMarquettEditor (KelmMarquettProcessor& processor);
    ~KelmMarquettEditor() override;

    void resized() override;

    // Resizes the window to scale s at the default height for that width (the window-size
    // chooser's steps call this).
    void applyScale (float s);

private:
    KelmMarquettProcessor& processor;
    MainView mainView;
    juce::Component holder;
    juce::Viewport viewport;
    // Shows the controls' tooltips. A child of the window, not of the main view, whose
    // layout moves its children.
    juce::TooltipWindow tooltipWindow { this };
    bool constructed = false;

    void showScaleInChooser (float s);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelmMarquettEditor)
};
