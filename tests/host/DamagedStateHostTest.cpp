// A project file damaged on disk must never take the host down: the VST3 plug-ins load every
// truncation and every single-byte change of a state they saved, and a clean copy of that
// state afterwards still restores exactly.

#include "HostHarness.h"

#include <gtest/gtest.h>

#include <map>

using namespace kelm::host;

namespace
{

// The host's state of a VST3 instance with the component state replaced by the given bytes.
juce::MemoryBlock withComponentState (const juce::XmlElement& hostState, const void* data, size_t size)
{
    juce::XmlElement xml (hostState);
    auto* component = xml.getChildByName ("IComponent");
    component->deleteAllTextElements();
    component->addTextElement (juce::MemoryBlock (data, size).toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (xml, result);
    return result;
}

std::map<juce::String, float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::map<juce::String, float> values;
    for (auto* p : plugin.getParameters())
        values[p->getName (100)] = p->getValue();
    return values;
}

class DamagedStateHostTest : public testing::TestWithParam<Target>
{
};

} // namespace

TEST_P (DamagedStateHostTest, EveryTruncationAndByteChangeLoadsWithoutACrash)
{
    juce::String error;
    auto plugin = load (GetParam(), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    prepareStereo (*plugin, 48000.0, 512);

    for (const auto& [name, value] : { std::pair { "HD15 Drive", 0.81f }, { "Timeline On", 1.0f }, { "MT15 Channel", 1.0f } })
        findParameter (*plugin, name)->setValueNotifyingHost (value);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    plugin->processBlock (buffer, midi);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto hostState = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (hostState, nullptr);
    ASSERT_NE (hostState->getChildByName ("IComponent"), nullptr);
    juce::MemoryBlock component;
    ASSERT_TRUE (component.fromBase64Encoding (hostState->getChildByName ("IComponent")->getAllSubText()));
    // The values as a clean restore sets them (a restore rounds through the saved text).
    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    plugin->processBlock (buffer, midi);
    const auto original = parameterValues (*plugin);

    // The wrapper's own block sits at the end: its size field, then "JUCEPrivateData".
    const auto* bytes = static_cast<const char*> (component.getData());
    const size_t size = component.getSize();
    ASSERT_GT (size, 64u);
    ASSERT_EQ (juce::String (bytes + size - 15, 15), "JUCEPrivateData");

    const auto tryLoad = [&] (const juce::MemoryBlock& damaged)
    {
        const auto state = withComponentState (*hostState, damaged.getData(), damaged.getSize());
        plugin->setStateInformation (state.getData(), (int) state.getSize());
    };

    for (size_t length = 0; length < size; ++length)
        tryLoad (juce::MemoryBlock (bytes, length));

    for (size_t at = 0; at < size; ++at)
    {
        juce::MemoryBlock damaged (bytes, size);
        static_cast<char*> (damaged.getData())[at] ^= (char) 0xff;
        tryLoad (damaged);
    }

    // Every single-bit change in the wrapper's block and the end of the plug-in's own.
    for (size_t at = size - 64; at < size; ++at)
        for (int bit = 0; bit < 8; ++bit)
        {
            juce::MemoryBlock damaged (bytes, size);
            static_cast<char*> (damaged.getData())[at] ^= (char) (1 << bit);
            tryLoad (damaged);
        }

    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    plugin->processBlock (buffer, midi);
    EXPECT_EQ (parameterValues (*plugin), original);

    juce::MemoryBlock again;
    plugin->getStateInformation (again);
    EXPECT_EQ (again, saved);
}

INSTANTIATE_TEST_SUITE_P (Bundles, DamagedStateHostTest,
                          testing::Values (Target { Build::mono, Format::vst3 }, Target { Build::stereo, Format::vst3 }),
                          [] (const testing::TestParamInfo<Target>& info) { return describe (info.param).toStdString(); });
