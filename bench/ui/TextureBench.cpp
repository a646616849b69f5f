#include "InkFilters.h"
#include "Pedalboard.h"
#include "PluginProcessor.h"
#include "SceneBackdrop.h"
#include "Textures.h"

#include <benchmark/benchmark.h>

// Costs of the seeded drawings. Targets (Release): the four faceplate textures and the
// backdrop together at most 150 ms when the main view is built; a pedalboard paint at most
// 10 ms. The room and the grain are paid once per scene rebuild and once per process.

namespace
{
constexpr paint::Surface kSurfaces[] { paint::Surface::hdTolex, paint::Surface::mtTolex,
                                       paint::Surface::hdPanel, paint::Surface::mtPanel };

juce::Image blank (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

// The scene's room layer size at the editor's design scale.
constexpr int roomW = 1076, roomH = 512;

juce::Image paintRoom()
{
    auto room = blank (roomW, roomH);
    juce::Graphics g (room);
    const float k = (float) roomH / 570.0f;
    g.addTransform (juce::AffineTransform (k, 0, ((float) roomW - 1200.0f * k) / 2.0f, 0, k, 110.0f * k));
    ui::inkBackground (g);
    return room;
}
} // namespace

static void BM_FaceTexture (benchmark::State& state)
{
    const auto surface = kSurfaces[state.range (0)];
    for (auto _ : state)
        benchmark::DoNotOptimize (paint::surfaceTexture (surface));
}
BENCHMARK (BM_FaceTexture)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);

static void BM_BackdropImage (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (paint::backdropImage());
}
BENCHMARK (BM_BackdropImage)->Unit (benchmark::kMillisecond);

// What the main view's constructor pays: target at most 150 ms.
static void BM_AllTexturesAndBackdrop (benchmark::State& state)
{
    for (auto _ : state)
    {
        for (auto surface : kSurfaces)
            benchmark::DoNotOptimize (paint::surfaceTexture (surface));
        benchmark::DoNotOptimize (paint::backdropImage());
    }
}
BENCHMARK (BM_AllTexturesAndBackdrop)->Unit (benchmark::kMillisecond);

// One paint of the pedalboard face at design size: target at most 10 ms.
static void BM_PedalboardPaint (benchmark::State& state)
{
    KelmMarquettProcessor processor;
    auto image = blank (ui::pedalboardWidth, ui::pedalboardHeight);
    for (auto _ : state)
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        ui::paintPedalboard (g, processor.apvts);
    }
}
BENCHMARK (BM_PedalboardPaint)->Unit (benchmark::kMillisecond);

static void BM_InkBackground (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (paintRoom());
}
BENCHMARK (BM_InkBackground)->Unit (benchmark::kMillisecond);

static void BM_GrainTile (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (ui::makeGrainTile());
}
BENCHMARK (BM_GrainTile)->Unit (benchmark::kMillisecond);

// The three filters on a room-sized layer, as the scene runs them on a rebuild. The two
// in-place filters get a fresh copy of the room each time, outside the timing.
template <typename Filter>
static void runInPlaceFilter (benchmark::State& state, Filter filter)
{
    const auto room = paintRoom();
    auto layer = room.createCopy();
    for (auto _ : state)
    {
        state.PauseTiming();
        layer = room.createCopy();
        state.ResumeTiming();
        filter (layer);
    }
}

static void BM_Desaturate (benchmark::State& state)
{
    runInPlaceFilter (state, [] (juce::Image& layer) { ui::desaturate (layer); });
}
BENCHMARK (BM_Desaturate)->Unit (benchmark::kMillisecond);

static void BM_LiftToPaper (benchmark::State& state)
{
    runInPlaceFilter (state, [] (juce::Image& layer) { ui::liftToPaper (layer, 0.08f); });
}
BENCHMARK (BM_LiftToPaper)->Unit (benchmark::kMillisecond);

static void BM_PencilLines (benchmark::State& state)
{
    auto layer = paintRoom();
    ui::desaturate (layer);
    ui::liftToPaper (layer, 0.08f);
    for (auto _ : state)
        benchmark::DoNotOptimize (ui::pencilLines (layer, 0.45f, 0.22f));
}
BENCHMARK (BM_PencilLines)->Unit (benchmark::kMillisecond);
