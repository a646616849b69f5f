/*
 * Times software repaints of each editor widget at scale 0.8. Every widget sits on a page that
 * shares one processor and one look-and-feel. WidgetPage::add hands ownership to the page, and
 * repaintLoop paints the widget into an image sized to its scaled bounds; the meter and label
 * benchmarks run loops of their own. The page's destructor deletes those children and then
 * detaches the look-and-feel.
 */
#include "ChoiceGroup.h"
#include "FootSwitch.h"
#include "KelmLookAndFeel.h"
#include "Knob.h"
#include "Palette.h"
#include "PluginProcessor.h"
#include "Switch.h"
#include "VUMeter.h"

#include <benchmark/benchmark.h>

// Repainting each editor widget at the default window scale 0.8 with the software renderer,
// as the editor does on every change (and the meters 30 times a second).
namespace
{
constexpr float kScale = 0.8f;

struct WidgetPage
{
    KelmMarquettProcessor processor;
    ui::KelmLookAndFeel lookAndFeel;
    juce::Component page;

    // Children take this look-and-feel from the page, so each widget draws with the editor's
    // styles.
    WidgetPage() { page.setLookAndFeel (&lookAndFeel); }
    ~WidgetPage()
    {
        // The page owns whatever add released to it, so it deletes those children here; the
        // look-and-feel is detached before the members are destroyed.
        page.deleteAllChildren();
        page.setLookAndFeel (nullptr);
    }

    template <typename T>
    T& add (std::unique_ptr<T> c, juce::Rectangle<int> bounds)
    {
        // The reference is taken before release() empties the pointer.
        auto& ref = *c;
        page.addAndMakeVisible (c.release());
        ref.setBounds (bounds);
        return ref;
    }
};

// Repaints the component into a reused image of its scaled size.
void repaintLoop (benchmark::State& state, juce::Component& c)
{
    // This is the scaled size: the 113 x 144 knob, for example, gives a 90 x 115 image.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * kScale),
                       juce::roundToInt ((float) c.getHeight() * kScale), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        // The image is refilled on every pass, before the scale is applied, so a frame never draws
        // over the previous one.
        g.fillAll (site::plaster);
        g.addTransform (juce::AffineTransform::scale (kScale));
        c.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}

void BM_Knob (benchmark::State& state)
{
    WidgetPage p;
    auto& knob = p.add (ui::makeKnob (p.processor.apvts, "hdDrive", "Drive", pal2::uiInk), { 0, 0, 113, 144 });
    // The argument picks the face drawn by drawRotarySlider: 0 light chicken-head, 1 dark
    // chicken-head, 2 knurled.
    knob.slider.getProperties().set ("knobStyle", (int) state.range (0));
    repaintLoop (state, knob);
}
BENCHMARK (BM_Knob)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

void BM_Switch (benchmark::State& state)
{
    WidgetPage p;
    auto& sw = p.add (ui::makeSwitch (p.processor.apvts, "hdTriode", "Pentode", "Triode", pal2::uiInk), { 0, 0, 90, 142 });
    repaintLoop (state, sw);
}
BENCHMARK (BM_Switch)->Unit (benchmark::kMicrosecond);

void BM_ChoiceRow (benchmark::State& state)
{
    WidgetPage p;
    auto row = ui::makeChoiceGroup (p.processor.apvts, "bsType", { { "Room", 0 }, { "Plate", 1 }, { "Spring", 2 } });
    auto& strip = p.add (std::make_unique<juce::Component>(), { 0, 0, 192, 26 });
    for (int i = 0; i < row->buttons.size(); ++i)
    {
        strip.addAndMakeVisible (row->buttons[i]);
        // The buttons sit at x 2, 65 and 128, each 60 wide, inside the 192-wide strip.
        row->buttons[i]->setBounds (2 + i * 63, 2, 60, 22);
    }
    // Lights option 1 (Plate), so both toggle states get painted.
    row->light (1);
    repaintLoop (state, strip);
    // Detaches the buttons, which the row owns, because the row is destroyed before the page.
    strip.removeAllChildren();
}
BENCHMARK (BM_ChoiceRow)->Unit (benchmark::kMicrosecond);

void BM_VUMeter (benchmark::State& state)
{
    WidgetPage p;
    auto& meter = p.add (std::make_unique<ui::VUMeter>(), { 0, 0, 128, 64 });
    meter.caption = "HD15 - L";
    float peak = 0.0f;
    // This is the meter's 128 x 64 bounds at scale 0.8 (102.4 x 51.2).
    juce::Image image (juce::Image::ARGB, 102, 51, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        // One timer tick: follow a moving peak, then repaint.
        peak = peak > 0.9f ? 0.0f : peak + 0.05f;
        meter.followPeak (peak);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (kScale));
        meter.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}
BENCHMARK (BM_VUMeter)->Unit (benchmark::kMicrosecond);

void BM_FootSwitch (benchmark::State& state)
{
    WidgetPage p;
    auto& fs = p.add (std::make_unique<ui::FootSwitch>(), { 0, 0, 40, 60 });
    // Argument 0 paints the dark LED, 1 the lit LED with its glow.
    fs.setToggleState (state.range (0) != 0, juce::dontSendNotification);
    repaintLoop (state, fs);
}
BENCHMARK (BM_FootSwitch)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

void BM_LabelText (benchmark::State& state)
{
    const auto font = ui::KelmLookAndFeel::labelFont (16.0f, true);
    juce::Image image (juce::Image::ARGB, 300, 30, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (kScale));
        g.setFont (font);
        g.setColour (pal2::uiInk);
        // The 360 x 36 box in unscaled units covers 288 x 28.8 of the 300 x 30 image; the text
        // stays on one line and is squeezed to no less than 0.8 of its normal width.
        g.drawFittedText ("YELLOW DRIVE CHANNEL", 0, 0, 360, 36, juce::Justification::centred, 1, 0.8f);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
}
BENCHMARK (BM_LabelText)->Unit (benchmark::kMicrosecond);
} // namespace
