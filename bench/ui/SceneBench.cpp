// Studio scene at the main view's 1076 x 512: building each cached layer (painting plus
// inking) and the composite that every repaint costs. Targets: room rebuild at most 80 ms,
// objects rebuild at most 60 ms, composite at most 50 ms (Release).

#include "SceneView.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int sceneW = 1076, sceneH = 512;

struct BenchScene
{
    ui::SceneView view;
    juce::Image target { juce::Image::ARGB, sceneW, sceneH, true, juce::SoftwareImageType() };

    BenchScene()
    {
        view.setSize (sceneW, sceneH);
        paint(); // builds both layers
    }

    void paint()
    {
        juce::Graphics g (target);
        view.paint (g);
    }
};

void BM_SceneRoomRebuild (benchmark::State& state)
{
    BenchScene scene;
    for (auto _ : state)
        scene.view.rebuildRoom();
}
BENCHMARK (BM_SceneRoomRebuild)->Unit (benchmark::kMillisecond);

void BM_SceneObjectsRebuild (benchmark::State& state)
{
    BenchScene scene;
    for (auto _ : state)
        scene.view.rebuildObjects();
}
BENCHMARK (BM_SceneObjectsRebuild)->Unit (benchmark::kMillisecond);

// The objects alone, before inking.
void BM_ScenePaintObjects (benchmark::State& state)
{
    BenchScene scene;
    for (auto _ : state)
    {
        juce::Image layer (juce::Image::ARGB, sceneW, sceneH, true);
        juce::Graphics g (layer);
        g.addTransform (scene.view.sceneTransform());
        scene.view.paintObjects (g);
    }
}
BENCHMARK (BM_ScenePaintObjects)->Unit (benchmark::kMillisecond);

// A repaint with nothing changed: both layers come from their caches.
void BM_SceneComposite (benchmark::State& state)
{
    BenchScene scene;
    for (auto _ : state)
        scene.paint();
}
BENCHMARK (BM_SceneComposite)->Unit (benchmark::kMillisecond);
} // namespace
