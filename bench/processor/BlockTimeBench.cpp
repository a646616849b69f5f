// Time of every audio callback at small host block sizes, with both impulse responses loaded
// and, for comparison on the same machine, with none: a host overruns on the slowest blocks,
// not on the average one. Each block's time is the CPU time of the calling thread (other
// processes on the machine do not count). Counters are fractions of the block's real-time
// budget (median, 99th percentile, max) and the 99th percentile over the median.
// Run: ./kelm_processor_bench
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;

// A 1.5 s room-like response: decaying noise, different for each seed.
juce::File writeResponse (const juce::TemporaryFile& file, int seed)
{
    const int length = static_cast<int> (1.5 * kRate);
    juce::AudioBuffer<float> ir (1, length);
    juce::Random random (seed);
    for (int i = 0; i < length; ++i)
        ir.setSample (0, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-4.0f * (float) i / (float) length));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.getFile().createOutputStream().release(), kRate, 1, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (ir, 0, length);
    return file.getFile();
}

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

// args: host block size (also the announced maximum), number of responses loaded (0 or 2)
void BM_ProcessorBlockTime (benchmark::State& state)
{
    const int block = static_cast<int> (state.range (0));
    const int responses = static_cast<int> (state.range (1));

    KelmMarquettProcessor processor;
    juce::TemporaryFile files[2] { juce::TemporaryFile (".wav"), juce::TemporaryFile (".wav") };
    for (int side = 0; side < responses; ++side)
    {
        juce::String error;
        if (! processor.loadImpulse (side, writeResponse (files[side], side + 1), error))
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
    }
    processor.prepareToPlay (kRate, block); // installs the pending responses

    // A picked note repeating every half second, the same on both inputs.
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    long long position = 0;
    const auto nextBlock = [&]
    {
        for (int i = 0; i < block; ++i, ++position)
        {
            const double t = static_cast<double> (position) / kRate;
            const auto x = static_cast<float> (0.3 * std::exp (-3.0 * std::fmod (t, 0.5)) * std::sin (2.0 * 3.14159265358979 * 110.0 * t));
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
    };

    for (int i = 0; i < static_cast<int> (kRate) / block; ++i) // one second to settle
    {
        nextBlock();
        processor.processBlock (buffer, midi);
    }

    std::vector<double> seconds;
    seconds.reserve (static_cast<size_t> (state.max_iterations));
    for (auto _ : state)
    {
        nextBlock();
        const double start = threadSeconds();
        processor.processBlock (buffer, midi);
        seconds.push_back (threadSeconds() - start);
        state.SetIterationTime (seconds.back());
    }

    std::sort (seconds.begin(), seconds.end());
    const double budget = block / kRate;
    const auto at = [&] (double q) { return seconds[static_cast<size_t> (q * static_cast<double> (seconds.size() - 1))] / budget; };
    state.counters["median"] = at (0.5);
    state.counters["p99"] = at (0.99);
    state.counters["max"] = at (1.0);
    state.counters["p99/median"] = at (0.99) / at (0.5);
}

BENCHMARK (BM_ProcessorBlockTime)
    ->ArgNames ({ "block", "responses" })
    ->ArgsProduct ({ { 32, 64, 256 }, { 2, 0 } })
    ->Iterations (30000)
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);

} // namespace
