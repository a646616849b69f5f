#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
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
