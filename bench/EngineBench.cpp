// Whole-engine speed as a real-time factor (seconds of audio per second of one core) and
// memory per instance, for the engine and for the reference implementation of its valve
// models and amps (the straightforward code the engine is tested against), so that both
// figures come from the same run. Run: ./kelm_bench --benchmark_filter=Engine
#include "KelmAmpEngine.h"
#include "ReferenceEngine.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

kelm::Params benchParams (bool everything)
{
    kelm::Params p;
    if (everything)
    {
        p.riotOn = p.ydOn = p.vizuvOn = p.tremOn = p.tlOn = p.bsOn = true;
        p.mtChannel = 1;
        p.gate = -70.0;
    }
    return p;
}

std::vector<double> testSignal (double rate, size_t n)
{
    std::vector<double> x (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        const double tn = std::fmod (t, 0.5);
        x[i] = 0.3 * std::exp (-3.0 * tn) * (std::sin (2.0 * 3.14159265358979 * 110.0 * t) + 0.4 * std::sin (2.0 * 3.14159265358979 * 330.0 * t));
    }
    return x;
}

// args: host rate, true stereo (0/1), everything on (0/1)
template <typename Engine>
void runEngine (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const bool stereo = state.range (1) != 0;
    const kelm::Params p = benchParams (state.range (2) != 0);

    auto engine = std::make_unique<Engine>();
    engine->trueStereo = stereo;
    engine->setParams (p);
    engine->prepare (rate);

    const size_t block = 512;
    const size_t seconds = 1;
    const auto in = testSignal (rate, static_cast<size_t> (rate) * seconds);
    auto inR = in;
    for (auto& v : inR)
        v *= 0.7;
    std::vector<double> outL (in.size()), outR (in.size());

    double processed = 0.0;
    double busy = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (size_t pos = 0; pos < in.size(); pos += block)
        {
            engine->setParams (p);
            const size_t end = std::min (in.size(), pos + block);
            for (size_t c = pos; c < end; c += 256)
            {
                const int m = static_cast<int> (std::min<size_t> (256, end - c));
                engine->process (in.data() + c, stereo ? inR.data() + c : nullptr, outL.data() + c, outR.data() + c, m,
                                 [] (double*, double*, int) {});
            }
        }
        busy += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        processed += static_cast<double> (in.size()) / rate;
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
    }
    state.counters["realtime_x"] = processed / busy;
}

void BM_Engine (benchmark::State& state) { runEngine<kelm::KelmAmpEngine> (state); }
void BM_EngineReference (benchmark::State& state) { runEngine<kelm::reference::KelmAmpEngine> (state); }

BENCHMARK (BM_Engine)
    ->ArgNames ({ "rate", "stereo", "all" })
    ->ArgsProduct ({ { 44100, 48000, 96000, 192000, 384000 }, { 0, 1 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond)
    ->MinTime (2.0)
    ->UseRealTime();

BENCHMARK (BM_EngineReference)
    ->ArgNames ({ "rate", "stereo", "all" })
    ->ArgsProduct ({ { 44100, 48000, 96000, 192000, 384000 }, { 0, 1 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond)
    ->MinTime (2.0)
    ->UseRealTime();

// Memory of one prepared instance: the object itself plus everything its preparation
// allocates (delay lines, valve tables), measured with the allocator's statistics.
void BM_EngineMemory (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    double bytes = 0.0;
    for (auto _ : state)
    {
        const auto before = mallinfo2();
        auto engine = std::make_unique<kelm::KelmAmpEngine>();
        engine->setParams (kelm::Params {});
        engine->prepare (rate);
        const auto after = mallinfo2();
        bytes = static_cast<double> ((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd));
        benchmark::DoNotOptimize (engine.get());
    }
    state.counters["MB"] = bytes / (1024.0 * 1024.0);
    state.counters["sizeof_kB"] = static_cast<double> (sizeof (kelm::KelmAmpEngine)) / 1024.0;
}

BENCHMARK (BM_EngineMemory)->ArgName ("rate")->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Arg (384000)->Iterations (1)->Unit (benchmark::kMillisecond);

} // namespace
