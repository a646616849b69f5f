#include "OnScreen.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "RepaintRecorder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace
{
// Paints the whole window into the image, as the first paint or a repaint after a resize.
void paintWindow (juce::Component& editor, juce::Image& image)
{
    juce::Graphics g (image);
    editor.paintEntireComponent (g, true);
}

juce::Image windowImage (const juce::Component& editor)
{
    return juce::Image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
}
} // namespace

// From the host's request for the editor to its first complete picture (target: 600 ms).
static void BM_EditorOpenToFirstPaint (benchmark::State& state)
{
    KelmMarquettProcessor processor;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto image = windowImage (*editor);
        paintWindow (*editor, image);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime (std::chrono::duration<double> (end - start).count());
        editor.reset();
    }
}
BENCHMARK (BM_EditorOpenToFirstPaint)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);

// A full repaint of the open window at 890 x 581, scene included, as while dragging the
// resize corner (target: 50 ms).
static void BM_EditorFullRepaint (benchmark::State& state)
{
    KelmMarquettProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto image = windowImage (*editor);
    paintWindow (*editor, image); // the scene builds its cached layers on its first paint
    for (auto _ : state)
    {
        paintWindow (*editor, image);
        benchmark::DoNotOptimize (image.getPixelAt (0, 0));
    }
    state.counters["width"] = editor->getWidth();
    state.counters["height"] = editor->getHeight();
}
BENCHMARK (BM_EditorFullRepaint)->Unit (benchmark::kMillisecond);

namespace
{
MainView* findMainView (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* view = dynamic_cast<MainView*> (child))
            return view;
        if (auto* view = findMainView (*child))
            return view;
    }
    return nullptr;
}

// Output peaks of the two amps at a tick: 0 silence, 1 a steady tone near 0 VU, 2 playing
// (levels that move on every tick).
void setPeaks (KelmMarquettProcessor& processor, int levels, int tick)
{
    const float t = (float) tick;
    const float hd[] = { 0.0f, 0.25f, 0.25f * (1.0f + 0.6f * std::sin (t * 0.27f)) };
    const float mt[] = { 0.0f, 0.25f, 0.2f * (1.0f + 0.5f * std::sin (t * 0.41f + 1.0f)) };
    processor.meterHd = hd[levels];
    processor.meterMt = mt[levels];
}
} // namespace

// What an open, idle window costs: one second of the 30 Hz poll (30 timer callbacks) with
// the painting of what they invalidate, clipped to it as the window paints it. The window is
// on the screen at the default size, and the levels have had three seconds to settle.
static void BM_EditorOpenIdleSecond (benchmark::State& state)
{
    const int levels = (int) state.range (0);
    KelmMarquettProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    kelm::test::OnScreen onScreen (*editor);
    auto& view = *findMainView (*editor);
    kelm::test::RepaintRecorder dirty (*editor);
    auto image = windowImage (*editor);

    int tick = 0;
    double paints = 0.0, paintedPixels = 0.0;
    auto tickAndPaint = [&]
    {
        setPeaks (processor, levels, tick++);
        view.timerCallback();
        if (dirty.nothingAsked())
            return;
        {
            juce::Graphics g (image);
            g.reduceClipRegion (dirty.areas());
            editor->paintEntireComponent (g, true);
        }
        paints += 1.0;
        for (auto r : dirty.areas())
            paintedPixels += (double) r.getWidth() * r.getHeight();
        dirty.clear();
    };

    for (int i = 0; i < 90; ++i)
        tickAndPaint();
    paints = paintedPixels = 0.0;

    for (auto _ : state)
        for (int i = 0; i < 30; ++i)
            tickAndPaint();

    const auto seconds = (double) state.iterations();
    state.counters["paints/s"] = paints / seconds;
    state.counters["pixels/s"] = paintedPixels / seconds;
    state.SetLabel (levels == 0 ? "silence" : levels == 1 ? "steady level" : "moving levels");
}
BENCHMARK (BM_EditorOpenIdleSecond)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
