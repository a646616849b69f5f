#include "PluginEditor.h"

#include <cmath>

namespace
{
constexpr int kDesignWidth = 1100;
constexpr int kDesignHeight = 1446;
constexpr int kScrollBarAllowance = 10;    // added to the scaled width for the scroll bar
constexpr float kHeightToWidth = 0.66f;    // default window height per scaled canvas width
constexpr float kMinOpeningScale = 0.35f, kMaxOpeningScale = 1.3f, kDefaultScale = 0.8f;
constexpr int kMinWidth = 420, kMaxWidth = 1440, kMinHeight = 260, kMaxHeight = 1879;

// The window-size chooser's steps (item ids 1 to 4) and how near a scale must be to show one.
constexpr float kScaleSteps[] = { 0.5f, 0.65f, 0.8f, 1.0f };
constexpr float kStepTolerance = 0.02f;

int roundHalfAway (float v)
{
    return static_cast<int> (std::lround (v));
}

// Window size for scale s and a wanted height; a height below 1 asks for the default height
// for the width. The height is at least the minimum and at most the scaled canvas.
juce::Point<int> windowSize (float s, int height)
{
    if (height < 1)
        height = roundHalfAway (static_cast<float> (kDesignWidth) * s * kHeightToWidth);
    const int width = roundHalfAway (static_cast<float> (kDesignWidth) * s) + kScrollBarAllowance;
    if (height < kMinHeight)
        return { width, kMinHeight };
    return { width, std::min (roundHalfAway (static_cast<float> (kDesignHeight) * s), height) };
}
} // namespace

KelmMarquettEditor::KelmMarquettEditor (KelmMarquettProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), mainView (p), viewport (juce::String())
{
    holder.addAndMakeVisible (mainView);
    viewport.setViewedComponent (&holder, false);
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollBarThickness (10);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x9934466bu));
    viewport.setSingleStepSizes (24, 24);
    addAndMakeVisible (viewport);

    // Tooltips in the main view's look, its tooltip ink on the paper of its bubbles (the
    // look's own tooltip background is dark).
    auto& look = mainView.getLookAndFeel();
    look.setColour (juce::TooltipWindow::backgroundColourId, look.findColour (juce::BubbleComponent::backgroundColourId));
    look.setColour (juce::TooltipWindow::outlineColourId, look.findColour (juce::BubbleComponent::outlineColourId));
    tooltipWindow.setLookAndFeel (&look);

    float s = processor.uiScale.load();
    const int h = processor.uiHeight.load();

    // Fitting the still empty window into the limits resizes it; constructed is still false,
    // so that size is laid out but not stored.
    setResizable (true, true);
    setResizeLimits (kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);

    mainView.onScaleChosen = [this] (float chosen) { applyScale (chosen); };
    constructed = true;

    // A scale that is not a number (never stored by this editor) opens at the default.
    if (std::isnan (s))
        s = kDefaultScale;
    s = juce::jlimit (kMinOpeningScale, kMaxOpeningScale, s);
    const auto size = windowSize (s, h);
    setSize (size.x, size.y); // applied as it is, not fitted into the limits
}

KelmMarquettEditor::~KelmMarquettEditor()
{
    tooltipWindow.setLookAndFeel (nullptr);
}

void KelmMarquettEditor::applyScale (float s)
{
    const auto size = windowSize (s, 0);
    setSize (size.x, size.y);
}

void KelmMarquettEditor::resized()
{
    // A window no wider than the scroll-bar allowance has no usable scale: a zero or negative
    // transform would be singular, so the last layout stays as it is.
    const int canvasWidth = getWidth() - kScrollBarAllowance;
    if (canvasWidth < 1)
        return;

    const float s = static_cast<float> (canvasWidth) / static_cast<float> (kDesignWidth);
    if (constructed)
    {
        processor.uiScale = s;
        processor.uiHeight = getHeight();
    }

    const auto viewPosition = viewport.getViewPosition();
    holder.setSize (roundHalfAway (static_cast<float> (kDesignWidth) * s),
                    roundHalfAway (static_cast<float> (kDesignHeight) * s));
    mainView.setTransform (juce::AffineTransform::scale (s));
    viewport.setBounds (getLocalBounds());
    if (viewport.getViewedComponent() != nullptr)
        viewport.setViewPosition (viewPosition);

    showScaleInChooser (s);
}

void KelmMarquettEditor::showScaleInChooser (float s)
{
    int nearest = 0;
    for (int i = 1; i < static_cast<int> (std::size (kScaleSteps)); ++i)
        if (std::abs (s - kScaleSteps[i]) < std::abs (s - kScaleSteps[nearest]))
            nearest = i;

    if (std::abs (s - kScaleSteps[nearest]) < kStepTolerance)
        mainView.sizeBox.setSelectedId (nearest + 1, juce::dontSendNotification);
    else
        mainView.sizeBox.setText ("Custom", juce::dontSendNotification);
}
