/*
 * Checks through JUCE's plug-in hosting what each built bundle shows a host: its name, its 91
 * parameters, the latency at each sample rate, finite output in float and double precision, and
 * state carried from one instance into a new one. The PluginHostTest fixture loads one target per
 * test at 48 kHz with 512-sample blocks. Tests then prepare it with prepareStereo and feed it
 * seeded noise through processNoise, which asserts that every output sample is finite.
 * VST3HostTest reuses the fixture for the two VST3 targets only, to check the tail length and the
 * latency read at first activation. A last plain test reads the LV2 bundles' Turtle files
 * directly.
 */
#include "HostHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kelm::host;

namespace
{

// Display names of the 91 parameters in host order.
const char* const kParameterNames[] = {
    "Input", "Gate Threshold", "Output", "Stereo Width", "HD15 Power", "HD15 Drive", "HD15 Bass",
    "HD15 Middle", "HD15 Treble", "HD15 Presence", "HD15 Level", "HD15 Triode", "HD15 Cab",
    "HD15 Mic", "HD15 Mic Position", "HD15 Mix Level", "HD15 SM57 Level", "HD15 Ribbon Level",
    "HD15 TLM 103 Level", "MT15 Power", "MT15 Channel", "MT15 Clean Volume", "MT15 Clean Treble",
    "MT15 Clean Middle", "MT15 Clean Bass", "MT15 Clean Boost", "MT15 Lead Gain",
    "MT15 Lead Master", "MT15 Lead Treble", "MT15 Lead Middle", "MT15 Lead Bass",
    "MT15 Lead Overdrive", "MT15 Presence", "MT15 Half Power", "MT15 Cab", "MT15 Mic",
    "MT15 Mic Position", "MT15 Mix Level", "MT15 SM57 Level", "MT15 Ribbon Level",
    "MT15 TLM 103 Level", "Riot On", "Riot Dist", "Riot Level", "Riot Tone", "Riot Voicing",
    "Yellow Drive On", "Yellow Drive Channel", "Yellow A Gain", "Yellow A Tone", "Yellow A Level",
    "Yellow B Gain", "Yellow B Tone", "Yellow B Level", "Vizuv On", "Vizuv Boost", "Vizuv Tone",
    "Tremolo On", "Tremolo Rate", "Tremolo Depth", "Timeline On", "Timeline Time",
    "Timeline Repeats", "Timeline Mix", "Timeline Filter", "Timeline Mod", "Timeline Ping-Pong",
    "BlueSky On", "BlueSky Decay", "BlueSky Pre-delay", "BlueSky Mix", "BlueSky Tone",
    "BlueSky Type", "HD15 IR On", "MT15 IR On", "HD15 Phase Invert", "MT15 Phase Invert",
    "Link Amp Knobs", "Timeline Sync", "Timeline Division", "Tremolo Sync", "Tremolo Division",
    "Both Amps Gain", "Both Amps Bass", "Both Amps Middle", "Both Amps Treble",
    "Both Amps Presence", "Both Amps Master", "Match Amp Levels", "HD15 Cab Size", "MT15 Cab Size",
};

// Loads one target per test; each test then prepares it as it needs.
class PluginHostTest : public testing::TestWithParam<Target>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    void SetUp() override
    {
        juce::String error;
        // 48 kHz and 512-sample blocks; a null result fails the test with the loader's error text.
        plugin = load (GetParam(), 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    // Fills every channel with noise in ±0.25, processes blocks of the given size and stops at the
    // first output sample that is not finite, naming its block, channel and sample.
    template <typename T>
    void processNoise (int blocks, int samples)
    {
        // At least two channels, so the buffer for a mono build still carries a stereo input.
        juce::AudioBuffer<T> buffer (std::max (2, plugin->getTotalNumOutputChannels()), samples);
        juce::MidiBuffer midi;
        // The fixed seed makes the noise the same on every run.
        juce::Random random (3);
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < samples; ++i)
                    buffer.setSample (ch, i, static_cast<T> (0.5f * (random.nextFloat() - 0.5f)));
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < samples; ++i)
                    ASSERT_TRUE (std::isfinite ((double) buffer.getSample (ch, i)))
                        << "block " << b << " channel " << ch << " sample " << i;
        }
    }
};

TEST_P (PluginHostTest, ShowsTheBuildsName)
{
    EXPECT_EQ (plugin->getName(), pluginName (GetParam().build));
}

// The 91 parameters, in order where the format keeps it (the LV2 wrapper lists them by
// identifier); the wrappers may add only their own bypass (VST3, LV2) and program (VST3)
// parameters.
TEST_P (PluginHostTest, ListsTheParametersWithOnlyTheWrappersOwnExtras)
{
    const bool vst3 = GetParam().format == Format::vst3;
    const auto params = plugin->getParameters();

    juce::StringArray names;
    for (auto* p : params)
        names.add (p->getName (100));

    // The 91 display names in host order.
    const juce::StringArray expected (kParameterNames, 91);
    juce::StringArray extras;
    for (const auto& name : names)
        if (! expected.contains (name))
            extras.add (name);
    // Each name outside the 91 must be a wrapper's own parameter; removing it leaves only the
    // plug-in's parameters to count.
    for (const auto& extra : extras)
    {
        EXPECT_TRUE (extra == "Bypass" || (vst3 && extra == "Program")) << "extra parameter " << extra;
        names.removeString (extra);
    }

    ASSERT_EQ (names.size(), 91);
    // The LV2 wrapper lists parameters by identifier, so only the set of names is compared, both
    // sides sorted case-sensitively.
    if (! vst3)
    {
        auto sorted = expected;
        sorted.sort (false);
        names.sort (false);
        EXPECT_EQ (names, sorted);
        return;
    }
    EXPECT_EQ (names, expected);
}

TEST_P (PluginHostTest, ReportsTheLatencyOfEachSampleRate)
{
    // Expected latency in samples for each rate: 36 at 44.1 and 48 kHz, 32 at 88.2 kHz, 96 kHz and
    // the uncommon 75 kHz.
    const std::pair<double, int> cases[] = { { 44100.0, 36 }, { 48000.0, 36 }, { 88200.0, 32 },
                                             { 96000.0, 32 }, { 75000.0, 32 } };
    for (const auto& [rate, latency] : cases)
    {
        // Released before each new rate, so the plug-in prepares afresh.
        plugin->releaseResources();
        prepareStereo (*plugin, rate, 512);
        // One block is processed before the latency is read.
        processNoise<float> (1, 512);
        EXPECT_EQ (plugin->getLatencySamples(), latency) << rate << " Hz";
    }
}


TEST_P (PluginHostTest, ProcessesBlocksOfEitherPrecisionToFiniteOutput)
{
    prepareStereo (*plugin, 48000.0, 512);
    processNoise<float> (4, 512);
    // Blocks shorter than the prepared 512 samples must give finite output too.
    processNoise<float> (2, 100);

    if (plugin->supportsDoublePrecisionProcessing())
    {
        // The plug-in is released, switched to double precision and prepared again before double
        // buffers are processed.
        plugin->releaseResources();
        plugin->setProcessingPrecision (juce::AudioProcessor::doublePrecision);
        prepareStereo (*plugin, 48000.0, 512);
        processNoise<double> (4, 512);
    }
}

TEST_P (PluginHostTest, StateSavedFromOneInstanceRestoresInAnother)
{
    prepareStereo (*plugin, 48000.0, 512);
    auto* drive = findParameter (*plugin, "HD15 Drive");
    ASSERT_NE (drive, nullptr);
    // 0.8 is a normalised value; the restored parameter is compared against it.
    drive->setValueNotifyingHost (0.8f);
    processNoise<float> (1, 256);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    juce::String error;
    auto second = load (GetParam(), 48000.0, 512, error);
    ASSERT_NE (second, nullptr) << error;
    prepareStereo (*second, 48000.0, 512);
    // The second instance is prepared before the state arrives, as a host would do it.
    second->setStateInformation (state.getData(), (int) state.getSize());

    // LV2 plug-ins report restored values to the host from their next run.
    plugin = std::move (second);
    // processNoise works on the fixture's plugin, which is why the new instance is moved there
    // first.
    processNoise<float> (1, 256);
    pumpMessages (50);
    auto* restored = findParameter (*plugin, "HD15 Drive");
    ASSERT_NE (restored, nullptr);
    EXPECT_NEAR (restored->getValue(), 0.8f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P (Bundles, PluginHostTest, testing::ValuesIn (kAllTargets),
                          [] (const testing::TestParamInfo<Target>& info)
                          { return describe (info.param).toStdString(); });

// LV2 has no tail property: only VST3 hosts learn the tail.
using VST3HostTest = PluginHostTest;

// The tail follows the settings, and the host hears of a change.
TEST_P (VST3HostTest, ReportsTheTailOfItsSettings)
{
    // Counts only the notifications flagged as non-parameter state changes; parameter changes are
    // ignored.
    struct StateListener : juce::AudioProcessorListener
    {
        int changes = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.nonParameterStateChanged)
                ++changes;
        }
    } listener;

    prepareStereo (*plugin, 48000.0, 512);
    const double defaults = plugin->getTailLengthSeconds();
    EXPECT_GT (defaults, 0.9); // the default reverb rings that long
    EXPECT_LT (defaults, 3.0);

    plugin->addListener (&listener);
    // Normalised 1.0 puts each parameter at its maximum: the delay on, its repeats and the reverb
    // decay at full.
    for (const auto* name : { "Timeline On", "Timeline Repeats", "BlueSky Decay" })
        findParameter (*plugin, name)->setValueNotifyingHost (1.0f);
    processNoise<float> (1, 512);
    pumpMessages (600);
    plugin->removeListener (&listener);

    EXPECT_GT (plugin->getTailLengthSeconds(), 33.0); // measured: 32.8 s to -60 dB
    // The tail changed through settings alone, so the host must have been told by a non-parameter
    // change notice.
    EXPECT_GT (listener.changes, 0);
}

// A host reads the latency while it activates the plug-in, before the plug-in's own
// preparation has run: the value must already be right then.
TEST_P (VST3HostTest, FirstActivationReadsTheLatency)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // Layout and rate are set by hand and prepareToPlay is called directly, with no block
    // processed, so the latency read is the one known at preparation.
    plugin->setBusesLayout (layout);
    plugin->setRateAndBufferSizeDetails (48000.0, 512);
    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (plugin->getLatencySamples(), 36);
}

INSTANTIATE_TEST_SUITE_P (Bundles, VST3HostTest,
                          testing::Values (Target { Build::mono, Format::vst3 },
                                           Target { Build::stereo, Format::vst3 }),
                          [] (const testing::TestParamInfo<Target>& info)
                          { return describe (info.param).toStdString(); });

// Hosts show the maker from the bundle's description: no link in it may be empty (an empty
// link resolves to the bundle's own path).
TEST (LV2Bundle, DeclaresNoEmptyLinks)
{
    for (const auto build : { Build::mono, Build::stereo })
    {
        const auto folder = bundle ({ build, Format::lv2 });
        for (const auto* name : { "manifest.ttl", "dsp.ttl" })
        {
            const auto text = folder.getChildFile (name).loadFileAsString();
            EXPECT_TRUE (text.isNotEmpty()) << name;
            // Both Turtle files of each build are searched for the literal "<>".
            EXPECT_FALSE (text.contains ("<>")) << folder.getFullPathName() << "/" << name;
        }
    }
}

} // namespace
