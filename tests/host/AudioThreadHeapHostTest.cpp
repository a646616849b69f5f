// The plug-ins never touch the heap on the audio thread while they process steady blocks.

#include "HeapCounter.h"
#include "HostHarness.h"

#include <gtest/gtest.h>

using namespace kelm::host;

namespace
{

class AudioThreadHeapHostTest : public testing::TestWithParam<Target>
{
};

} // namespace

TEST_P (AudioThreadHeapHostTest, SteadyBlocksMakeNoHeapCalls)
{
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
