// The plug-ins never touch the heap on the audio thread while they process steady blocks. The
// count covers everything on the processing thread, the test host's own part of each call
// included: JUCE's VST3 and LV2 hosting make no heap calls there either, so any call found is
// the plug-in's.

#include "HeapCounter.h"
#include "HostHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kelm::host;

namespace
{

class AudioThreadHeapHostTest : public testing::TestWithParam<Target>
{
};

} // namespace

TEST_P (AudioThreadHeapHostTest, SteadyBlocksMakeNoHeapCalls)
{
    if (! heapCallsCounted())
        GTEST_SKIP() << "heap calls are not counted in this build";

    {
        // The counter sees a call (made through a pointer the compiler cannot see through).
        void* (*volatile allocate) (size_t) = std::malloc;
        void (*volatile release) (void*) = std::free;
        ThreadHeapCounter probe;
        release (allocate (16));
        ASSERT_EQ (probe.calls().allocations, 1);
        ASSERT_EQ (probe.calls().releases, 1);
    }

    juce::String error;
    auto plugin = load (GetParam(), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    prepareStereo (*plugin, 48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (5);
    const auto block = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.3f * (random.nextFloat() - 0.5f));
        plugin->processBlock (buffer, midi);
    };

    // Warm-up: the first blocks take up what preparation started (responses built in the
    // background, the LV2 plug-in's first value reports).
    for (int b = 0; b < 50; ++b)
        block();

    HeapCalls calls;
    {
        ThreadHeapCounter counter;
        for (int b = 0; b < 200; ++b)
            block();
        calls = counter.calls();
    }
    EXPECT_EQ (calls.allocations, 0);
    EXPECT_EQ (calls.releases, 0);
}

INSTANTIATE_TEST_SUITE_P (Bundles, AudioThreadHeapHostTest, testing::ValuesIn (kAllTargets),
                          [] (const testing::TestParamInfo<Target>& info) { return describe (info.param).toStdString(); });
