// Main view costs: building it (controls, textures, backdrop), one poll of the processor,
// and what an idle tick repaints (the two meters, over the view behind them).
#include <benchmark/benchmark.h>

#include "MainView.h"
#include "OnScreen.h"

namespace
{
void BM_MainViewConstruct (benchmark::State& state)
{
    KelmMarquettProcessor processor;
    for (auto _ : state)
    {
        MainView view (processor);
        benchmark::DoNotOptimize (&view);
    }
    state.SetLabel ("target <= 300 ms");
}
BENCHMARK (BM_MainViewConstruct)->Unit (benchmark::kMillisecond)->Iterations (5);

// A tick of a view on the screen (a view nobody can see skips its polls).
void BM_MainViewTick (benchmark::State& state)
{
    KelmMarquettProcessor processor;
    MainView view (processor);
    kelm::test::OnScreen onScreen (view);
    view.timerCallback();
    float peak = 0.1f;
    for (auto _ : state)
    {
        processor.meterHd = peak;
        processor.meterMt = 0.5f * peak;
        peak = peak > 0.9f ? 0.1f : peak + 0.01f;
        view.timerCallback();
    }
    state.SetLabel ("target <= 0.5 ms");
}
BENCHMARK (BM_MainViewTick)->Unit (benchmark::kMicrosecond);

// Both meters repainted in full, as a window at the default scale repaints them with the
// view (backdrop image and lines) underneath. (A tick repaints at most the needles' areas.)
void BM_MainViewIdleMeterRepaint (benchmark::State& state)
{
    constexpr float scale = 0.8f;
    KelmMarquettProcessor processor;
    MainView view (processor);

    juce::Image canvas (juce::Image::ARGB, juce::roundToInt (MainView::kWidth * scale),
                        juce::roundToInt (MainView::kHeight * scale), true);
    const juce::Rectangle<int> meters[] = { { 832, 60, 128, 64 }, { 964, 60, 128, 64 } };

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        for (auto& area : meters)
        {
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (area.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());
            g.addTransform (juce::AffineTransform::scale (scale));
            view.paintEntireComponent (g, false);
        }
    }
    state.SetLabel ("target <= 2 ms");
}
BENCHMARK (BM_MainViewIdleMeterRepaint)->Unit (benchmark::kMicrosecond);
} // namespace
