#include "PluginProcessor.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace kelm::testfiles;

namespace
{

constexpr double kRate = 48000.0;

// Output samples [from, from + count) of the convolution of x with h, in double precision.
// Input before xStart counts as silence.
std::vector<double> directConvolution (const std::vector<float>& x, int xStart, const std::vector<float>& h, int from, int count)
{
    std::vector<double> y (static_cast<size_t> (count), 0.0);
    for (int k = 0; k < static_cast<int> (h.size()); ++k)
        for (int t = std::max (from, xStart + k); t < from + count; ++t)
            y[static_cast<size_t> (t - from)] += static_cast<double> (h[static_cast<size_t> (k)]) * x[static_cast<size_t> (t - k)];
    return y;
}

// Largest difference between y[from, from + count) and the reference, relative to the
// reference's root-mean-square level.
double relativeError (const std::vector<float>& y, int from, const std::vector<double>& reference)
{
    double worst = 0.0, energy = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        worst = std::max (worst, std::abs (y[from + i] - reference[i]));
        energy += reference[i] * reference[i];
    }
    return worst / std::sqrt (energy / static_cast<double> (reference.size()));
}

std::vector<float> decayingNoise (int length, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::vector<float> v (static_cast<size_t> (length));
    for (int i = 0; i < length; ++i)
        v[static_cast<size_t> (i)] = uniform (random) * std::exp (-5.0f * static_cast<float> (i) / static_cast<float> (length));
    return v;
}

juce::AudioBuffer<float> bufferOf (const std::vector<float>& v)
{
    juce::AudioBuffer<float> buffer (1, static_cast<int> (v.size()));
    std::copy (v.begin(), v.end(), buffer.getWritePointer (0));
    return buffer;
}

} // namespace

// The convolution is prepared for the block size that the host uses and its work spread
// over the blocks: the output stays that of a zero-latency convolution with the response,
// at every block size and with uneven blocks, and after a response is swapped in.
TEST (ImpulseBlockSize, ConvolutionIsExactAtEveryBlockSize)
{
    const auto first = decayingNoise (72000, 1);  // 1.5 s
    const auto second = decayingNoise (30000, 2);
    const int swapAt = 76800;
    const int length = swapAt + 38400;
    const int fade = 2400;                        // the convolution's 50 ms cross-fade
    const int window = 2048;
    const auto input = decayingNoise (length, 3);

    // Checked: the end of the first response's run (every partition contributes), the samples
    // right after the cross-fade to the second, and the end of its run.
    const std::vector<double> expected[] = {
        directConvolution (input, 0, first, swapAt - window, window),
        directConvolution (input, swapAt, second, swapAt + fade, window),
        directConvolution (input, swapAt, second, length - window, window),
    };
    const int checkedFrom[] = { swapAt - window, swapAt + fade, length - window };

    struct Case { int prepared; bool uneven; };
    const Case cases[] = { { 256, false }, { 1, false }, { 32, false }, { 64, false }, { 100, false }, { 256, true }, { 64, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "prepared for " << c.prepared << (c.uneven ? ", uneven blocks" : ""));

        juce::dsp::Convolution convolution { juce::dsp::Convolution::NonUniform { 256 } };
        using C = juce::dsp::Convolution;
        convolution.loadImpulseResponse (bufferOf (first), kRate, C::Stereo::no, C::Trim::no, C::Normalise::no);
        convolution.prepare ({ kRate, static_cast<juce::uint32> (c.prepared), 1 }); // installs the response
        convolution.reset();

        auto output = input;
        std::mt19937 random (4);
        std::uniform_int_distribution<int> blockSize (1, c.prepared);
        const auto run = [&] (int from, int to)
        {
            for (int offset = from; offset < to;)
            {
                const int n = std::min (to - offset, c.uneven ? blockSize (random) : c.prepared);
                float* channels[] = { output.data() + offset };
                juce::dsp::AudioBlock<float> block (channels, 1, static_cast<size_t> (n));
                convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
                offset += n;
            }
        };

        run (0, swapAt);

        // The new response is built in the background and taken over by the next call; empty
        // calls wait for it, so that the swap comes exactly at swapAt.
        convolution.loadImpulseResponse (bufferOf (second), kRate, C::Stereo::no, C::Trim::no, C::Normalise::no);
        for (int tries = 0; convolution.getCurrentIRSize() != static_cast<int> (second.size()) && tries < 5000; ++tries)
        {
            juce::Thread::sleep (1);
            float* channels[] = { output.data() + swapAt };
            juce::dsp::AudioBlock<float> none (channels, 1, 0);
            convolution.process (juce::dsp::ProcessContextReplacing<float> (none));
        }
        ASSERT_EQ (convolution.getCurrentIRSize(), static_cast<int> (second.size()));

        run (swapAt, length);

        // Float rounding: 256-sample blocks, which run as before, are 2.3e-6 off.
        for (int w = 0; w < 3; ++w)
            EXPECT_LT (relativeError (output, checkedFrom[w], expected[w]), 4.0e-6) << "window " << w;
    }
}

namespace
{

// Records what the engine hands to the impulse-response hook for the first side, and what the
// hook gives back.
class HookRecorder : public KelmMarquettProcessor
{
public:
    std::vector<float> in, out;
    int largest = 0;

    void irHook (double* hd, double* mt, int n) override
    {
        largest = std::max (largest, n);
        in.insert (in.end(), hd, hd + n);
        KelmMarquettProcessor::irHook (hd, mt, n);
        out.insert (out.end(), hd, hd + n);
    }
};

} // namespace

// At a small host block size, and with host blocks longer than announced, the processor
// applies a side's response as a zero-latency convolution (trimmed of nothing here, scaled to
// 0.125 over the root of its energy).
TEST (ImpulseBlockSize, ProcessorAppliesResponseAtHostBlockSize)
{
    TempFolder tmp;
    const auto file = tmp["room.wav"];
    const int irLength = 14400;
    const auto response = [] (int, int i) { return 0.5f * std::exp (-3.0f * (float) i / 14400.0f) * (i % 3 == 0 ? 1.0f : -0.6f); };
    ASSERT_TRUE (writeAudio (file, kRate, 1, irLength, 32, response));

    double energy = 0.0;
    for (int i = 0; i < irLength; ++i)
        energy += (double) response (0, i) * response (0, i);
    std::vector<float> h (static_cast<size_t> (irLength));
    for (int i = 0; i < irLength; ++i)
        h[static_cast<size_t> (i)] = static_cast<float> (0.125 / std::sqrt (energy) * response (0, i));

    struct Case { int announced, block; };
    for (const auto& c : { Case { 32, 32 }, Case { 32, 600 }, Case { 64, 100 }, Case { 1024, 1024 } })
    {
        SCOPED_TRACE (testing::Message() << "announced " << c.announced << ", blocks of " << c.block);

        HookRecorder proc;
        juce::String error;
        ASSERT_TRUE (proc.loadImpulse (0, file, error)) << error;
        proc.prepareToPlay (kRate, c.announced); // installs the response

        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;
        juce::Random random (5);
        while (proc.in.size() < 19200)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.block; ++i)
                    buffer.setSample (ch, i, 0.5f * (random.nextFloat() - 0.5f));
            proc.processBlock (buffer, midi);
        }
        EXPECT_EQ (proc.largest, std::min (c.block, kelm::KelmAmpEngine::kMaxChunk));

        const int n = static_cast<int> (proc.in.size());
        EXPECT_LT (relativeError (proc.out, 0, directConvolution (proc.in, 0, h, 0, n)), 1.0e-5);
    }
}
