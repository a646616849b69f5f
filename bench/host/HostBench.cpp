// The plug-ins' speed as a host sees it: seconds of audio per second of one core through the
// built VST3 and LV2 bundles, with the same signal, settings and 512-sample blocks as the
// engine benchmark (BM_Engine), so the two sets of figures compare directly. Includes the
// wrappers' and the processor's work per block (parameter reading, chunking, meters).
// Run: ./kelm_host_bench (under xvfb-run when there is no display).
#include "HostHarness.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{

using namespace kelm::host;

void setParameter (juce::AudioPluginInstance& plugin, const juce::String& name, float plainValue, float maxValue,
                   float minValue = 0.0f)
{
    if (auto* p = findParameter (plugin, name))
        p->setValueNotifyingHost ((plainValue - minValue) / (maxValue - minValue));
}

// args: build (0 mono, 1 stereo), format (0 VST3, 1 LV2), everything on (0/1)
void BM_Host (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const Target target { state.range (0) != 0 ? Build::stereo : Build::mono,
                          state.range (1) != 0 ? Format::lv2 : Format::vst3 };

    juce::String error;
    auto plugin = load (target, rate, block, error);
    if (plugin == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    prepareStereo (*plugin, rate, block);

    if (state.range (2) != 0)
    {
        for (const auto* name : { "Riot On", "Yellow Drive On", "Vizuv On", "Tremolo On", "Timeline On", "BlueSky On" })
            setParameter (*plugin, name, 1.0f, 1.0f);
        setParameter (*plugin, "MT15 Channel", 1.0f, 1.0f);
        setParameter (*plugin, "Gate Threshold", -70.0f, -20.0f, -90.0f);
    }
    pumpMessages (20);

    // One second of the engine benchmark's plucked test signal, left louder than right.
    const int total = static_cast<int> (rate);
    juce::AudioBuffer<float> signal (2, total);
    for (int i = 0; i < total; ++i)
    {
        const double t = i / rate;
        const double tn = std::fmod (t, 0.5);
        const double x = 0.3 * std::exp (-3.0 * tn) * (std::sin (2.0 * M_PI * 110.0 * t) + 0.4 * std::sin (2.0 * M_PI * 330.0 * t));
        signal.setSample (0, i, static_cast<float> (x));
        signal.setSample (1, i, static_cast<float> (0.7 * x));
    }

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double processed = 0.0;
    double busy = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int pos = 0; pos + block <= total; pos += block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, signal, ch, pos, block);
            plugin->processBlock (buffer, midi);
        }
        busy += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        processed += (total / block) * block / rate;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["realtime_x"] = processed / busy;
    plugin->releaseResources();
}

BENCHMARK (BM_Host)
    ->ArgNames ({ "stereo", "lv2", "all" })
    ->ArgsProduct ({ { 0, 1 }, { 0, 1 }, { 0, 1 } })
    ->Unit (benchmark::kMillisecond)
    ->MinTime (2.0)
    ->UseRealTime();

} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        kelm::host::releaseFormats();
    }
    return result;
}
