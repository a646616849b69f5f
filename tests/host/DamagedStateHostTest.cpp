// A project file damaged on disk must never take the host down: the VST3 plug-ins load every
// truncation and every single-byte change of a state they saved, and a clean copy of that
// state afterwards still restores exactly. States that earlier readers took wrongly or hung on
// are refused by every bundle.

#include "HostHarness.h"
#include "../processor/StateBlobBytes.h"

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

// The host's state of an LV2 instance with the wrapper's stored string (the plug-in's blob in
// JUCE's base64 form, the literal of the ":StateString" property) replaced by the given blob's.
juce::MemoryBlock withLv2StateString (const juce::MemoryBlock& hostState, const juce::MemoryBlock& blob)
{
    const auto text = hostState.toString();
    const auto property = text.indexOf (":StateString>");
    const auto open = property < 0 ? -1 : text.indexOfChar (property, '"');
    const auto close = open < 0 ? -1 : text.indexOfChar (open + 1, '"');

    if (close < 0)
    {
        ADD_FAILURE() << "no state string in the LV2 state:\n" << text;
        return hostState;
    }

    const auto edited = text.substring (0, open + 1) + blob.toBase64Encoding() + text.substring (close);
    return juce::MemoryBlock (edited.toRawUTF8(), edited.getNumBytesAsUTF8());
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

class MisreadStateHostTest : public testing::TestWithParam<Target>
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

// States that earlier readers took wrongly or never returned from (the 44-byte one froze the
// host): every bundle refuses them, keeps its settings and saves the same state as before.
TEST_P (MisreadStateHostTest, RefusedAndChangeNothing)
{
    juce::String error;
    auto plugin = load (GetParam(), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    prepareStereo (*plugin, 48000.0, 512);

    for (const auto& [name, value] : { std::pair { "HD15 Drive", 0.77f }, { "Timeline On", 1.0f }, { "MT15 Channel", 1.0f } })
        findParameter (*plugin, name)->setValueNotifyingHost (value);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    plugin->processBlock (buffer, midi);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    // The values as a clean restore sets them (a restore rounds through the saved text).
    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    plugin->processBlock (buffer, midi);
    const auto original = parameterValues (*plugin);

    // For VST3 the plug-in's blob is the start of the component state; the wrapper's own data
    // after it is kept.
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock component;

    if (GetParam().format == Format::vst3)
    {
        ASSERT_NE (hostXml, nullptr);
        ASSERT_NE (hostXml->getChildByName ("IComponent"), nullptr);
        ASSERT_TRUE (component.fromBase64Encoding (hostXml->getChildByName ("IComponent")->getAllSubText()));
        ASSERT_GT (component.getSize(), 9u);
    }

    for (const auto& [name, text] : kelm::test::misreadStateTexts())
    {
        SCOPED_TRACE (name);
        const auto crafted = kelm::test::blobAroundText (text);
        juce::MemoryBlock state;

        if (GetParam().format == Format::vst3)
        {
            const auto blobSize = 9 + (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
            ASSERT_LE (blobSize, component.getSize());
            juce::MemoryBlock craftedComponent (crafted);
            craftedComponent.append (static_cast<const char*> (component.getData()) + blobSize, component.getSize() - blobSize);
            state = withComponentState (*hostXml, craftedComponent.getData(), craftedComponent.getSize());
        }
        else
        {
            state = withLv2StateString (saved, crafted);
        }

        ASSERT_NE (state, saved);
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        plugin->processBlock (buffer, midi);
        EXPECT_EQ (parameterValues (*plugin), original);

        juce::MemoryBlock again;
        plugin->getStateInformation (again);
        EXPECT_EQ (again, saved);
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, MisreadStateHostTest, testing::ValuesIn (kAllTargets),
                          [] (const testing::TestParamInfo<Target>& info) { return describe (info.param).toStdString(); });
