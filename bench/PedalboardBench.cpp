#include "Cab.h"
#include "Pedalboard.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
// A precomputed guitar-like test signal, so that the loop measures only the models.
struct TestSignal
{
    double x[1024];
    TestSignal()
    {
        for (int i = 0; i < 1024; ++i)
            x[i] = 0.2 * std::sin (0.0613592315 * i) + 0.05 * std::sin (0.31 * i);
    }
};
const TestSignal kSignal;

// Cost per host sample: the pedal chain runs four times per host sample.
void BM_PedalboardAllOn (benchmark::State& state)
{
    const double host = static_cast<double> (state.range (0));
    const bool stereo = state.range (1) != 0;
    auto board = std::make_unique<kelm::Pedalboard>();
    board->prepare (4.0 * host);
    board->setRiot (true, 5, 5, 5, 1);
    board->setYellowDrive (true, 0, 5, 5, 5, 6, 5, 5);
    board->setVizuv (true, 5, 5);
    board->setTremolo (true, 4, 5, false, 7, 120, 0, false);
    board->setTimeline (true, 380, false, 4, 120, 3, 2.5, 6, 2, true);
    board->setBlueSky (true, 4, 2, 2.5, 5, 2); // Spring: the most work per step
    board->snapToTargets();

    double sink = 0.0;
    unsigned n = 0;
    for (auto _ : state)
    {
        for (int k = 0; k < 4; ++k)
        {
            const double x = kSignal.x[n++ & 1023u];
            if (stereo)
                board->processStereo (x, -x);
            else
                board->process (x);
            sink += board->outL + board->outR;
        }
    }
    benchmark::DoNotOptimize (sink);
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_PedalboardAllOn)->Args ({ 48000, 0 })->Args ({ 48000, 1 });

void BM_CabMix (benchmark::State& state)
{
    kelm::Cab cab;
    cab.reset();
    cab.setSpec (kelm::kCabHD);
    const double levels[3] = { 0.0, -3.0, -6.0 };
    cab.set (48000.0, static_cast<int> (state.range (0)), 0.3, levels);
    double sink = 0.0;
    unsigned n = 0;
    for (auto _ : state)
        sink += cab.process (kSignal.x[n++ & 1023u]);
    benchmark::DoNotOptimize (sink);
    state.SetItemsProcessed (state.iterations());
}
// Microphone 0 (one voicing) and 3 (the mix of all three).
BENCHMARK (BM_CabMix)->Arg (0)->Arg (3);
} // namespace
