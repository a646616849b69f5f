/*
 * Drives the processor directly, without a host, in each build. ChunkRecorder replaces the
 * impulse-response hook so tests can read back how a block was cut into engine chunks and tell
 * each chunk's level apart in the meters. ProcessorBlockTest runs the block tests once with float
 * and once with double buffers, after preparing at 48 kHz with 1,024-sample blocks. PlayHeadTest
 * hands a scripted position to the processor and reads back the tempo and transport values the
 * engine took from it. The remaining tests check name, tail, latency, buses, layouts and the match
 * difference against what each build should report.
 */
#include "BuildVariant.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{

// Records the chunks the engine hands to the impulse-response hook and gives each chunk a
// lower level than the one before, so a meter over the whole block would show the first.
class ChunkRecorder : public KelmMarquettProcessor
{
public:
    // Sizes of the chunks passed to the hook, in call order; tests clear it so that only later
    // calls count.
    std::vector<int> chunks;

    // With both responses marked loaded the engine calls the hook; when both flags are false the
    // hook is never called, as WithoutImpulseResponsesTheHookIsNeverCalled shows.
    ChunkRecorder() { irLoaded[0] = irLoaded[1] = true; }

    void irHook (double* hd, double* mt, int n) override
    {
        chunks.push_back (n);
        // The level falls with each call: 0.3, 0.2, then 0.1 on the HD side, and -0.15, -0.1,
        // -0.05 on the MT side.
        const double level = 0.1 * static_cast<double> (4 - (int) chunks.size());
        std::fill (hd, hd + n, level);
        std::fill (mt, mt + n, -0.5 * level);
    }
};

// While info is left empty the host reports no position at all, the case
// HostWithoutPositionLeavesTheTempoDefaults relies on.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> info;
    juce::Optional<PositionInfo> getPosition() const override { return info; }
};

template <typename T>
juce::AudioBuffer<T> noise (int channels, int samples)
{
    juce::AudioBuffer<T> buffer (channels, samples);
    // The fixed seed makes every call give the same samples, each in [-0.5, 0.5).
    juce::Random random (7);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, static_cast<T> (random.nextFloat() - 0.5f));
    return buffer;
}

template <typename T>
class ProcessorBlockTest : public testing::Test
{
protected:
    ChunkRecorder processor;
    juce::MidiBuffer midi;

    void SetUp() override { processor.prepareToPlay (48000.0, 1024); }
};

using SampleTypes = testing::Types<float, double>;
TYPED_TEST_SUITE (ProcessorBlockTest, SampleTypes);

TYPED_TEST (ProcessorBlockTest, LongBlockRunsInChunksAndMetersShowTheLastChunk)
{
    auto buffer = noise<TypeParam> (2, 600);
    this->processor.processBlock (buffer, this->midi);

    // With 1,024-sample preparation the 600 samples still run in chunks of at most 256, so 256 +
    // 256 + 88. The meter must match the peak of samples 512 to 599, the last chunk, while the
    // whole block's peak is over 1.2 times larger because the earlier chunks were filled louder.
    EXPECT_EQ (this->processor.chunks, (std::vector<int> { 256, 256, 88 }));
    for (int ch = 0; ch < 2; ++ch)
    {
        const float meter = (ch == 0 ? this->processor.meterHd : this->processor.meterMt).load();
        const auto lastChunkPeak = static_cast<float> (buffer.getMagnitude (ch, 512, 88));
        EXPECT_NEAR (meter, lastChunkPeak, 1e-6f * lastChunkPeak) << "channel " << ch;
        EXPECT_GT (static_cast<float> (buffer.getMagnitude (ch, 0, 600)), 1.2f * meter) << "channel " << ch;
    }
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE (std::isfinite ((double) buffer.getSample (0, i)));
}

TYPED_TEST (ProcessorBlockTest, EmptyBlockMakesNoEngineCallAndKeepsTheMeters)
{
    auto first = noise<TypeParam> (2, 100);
    this->processor.processBlock (first, this->midi);
    // Clearing here leaves only the empty block's hook calls, if any, in the record.
    this->processor.chunks.clear();
    const float meterHd = this->processor.meterHd.load();
    const float meterMt = this->processor.meterMt.load();
    const float diff = this->processor.matchDiffDb.load();
    // A nonzero meter makes the check meaningful: a reset to zero by the empty block would show
    // up.
    ASSERT_GT (meterHd, 0.0f);

    juce::AudioBuffer<TypeParam> empty (2, 0);
    this->processor.processBlock (empty, this->midi);
    EXPECT_TRUE (this->processor.chunks.empty());
    EXPECT_EQ (this->processor.meterHd.load(), meterHd);
    EXPECT_EQ (this->processor.meterMt.load(), meterMt);
    EXPECT_EQ (this->processor.matchDiffDb.load(), diff);
}

TYPED_TEST (ProcessorBlockTest, ChannelsBeyondTheFirstTwoComeBackSilent)
{
    auto buffer = noise<TypeParam> (4, 300);
    this->processor.processBlock (buffer, this->midi);
    // The processor has two channels, so a four-channel buffer's extra channels must be zeroed
    // rather than left holding noise.
    for (int ch = 2; ch < 4; ++ch)
        EXPECT_EQ (buffer.getMagnitude (ch, 0, 300), TypeParam (0)) << "channel " << ch;
}

TYPED_TEST (ProcessorBlockTest, WithoutImpulseResponsesTheHookIsNeverCalled)
{
    this->processor.irLoaded[0] = this->processor.irLoaded[1] = false;
    auto buffer = noise<TypeParam> (2, 512);
    this->processor.processBlock (buffer, this->midi);
    EXPECT_TRUE (this->processor.chunks.empty());
}

class PlayHeadTest : public testing::Test
{
protected:
    KelmMarquettProcessor processor;
    FakePlayHead playHead;
    juce::MidiBuffer midi;

    // Prepares before every block, then installs the play head and runs one silent 64-sample
    // block; the returned params are what the engine took from the host's position.
    kelm::Params runBlock()
    {
        processor.prepareToPlay (44100.0, 64);
        processor.setPlayHead (&playHead);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        processor.processBlock (buffer, midi);
        return processor.engine.params;
    }
};

TEST_F (PlayHeadTest, HostWithoutPositionLeavesTheTempoDefaults)
{
    const auto p = runBlock();
    EXPECT_EQ (p.bpm, 120.0);
    EXPECT_EQ (p.ppq, 0.0);
    EXPECT_FALSE (p.isPlaying);
}

TEST_F (PlayHeadTest, TempoPositionAndPlayingComeFromWhatTheHostProvides)
{
    struct Case
    {
        const char* what;
        std::optional<double> bpm, ppq;
        bool playing;
        double expectedBpm, expectedPpq;
        bool expectedPlaying;
    };
    // Each case leaves out one field or stops the transport. Playing counts only with a
    // quarter-note position, and a missing field keeps its default.
    const Case cases[] = {
        { "position without tempo keeps the default tempo", std::nullopt, 8.5, true, 120.0, 8.5, true },
        { "playing without a quarter-note position is not playing", 97.0, std::nullopt, true, 97.0, 0.0, false },
        { "stopped transport with a position is not playing", 140.0, 3.0, false, 140.0, 3.0, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioPlayHead::PositionInfo info;
        if (c.bpm)
            info.setBpm (*c.bpm);
        if (c.ppq)
            info.setPpqPosition (*c.ppq);
        info.setIsPlaying (c.playing);
        playHead.info = info;

        const auto p = runBlock();
        EXPECT_EQ (p.bpm, c.expectedBpm) << c.what;
        EXPECT_EQ (p.ppq, c.expectedPpq) << c.what;
        EXPECT_EQ (p.isPlaying, c.expectedPlaying) << c.what;
    }
}

TEST_F (PlayHeadTest, TailOfTempoSyncedEchoesFollowsTheHostTempo)
{
    for (const auto* id : { "tlOn", "tlSync" })
        processor.apvts.getParameter (id)->setValueNotifyingHost (1.0f);
    runBlock();
    // With echoes on and synced, the tail depends on tempo. At 60 bpm a beat lasts twice as long
    // as at 120, so the tail must grow by more than half a second.
    const double at120 = processor.getTailLengthSeconds();

    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (60.0);
    playHead.info = info;
    runBlock();
    EXPECT_GT (processor.getTailLengthSeconds(), at120 + 0.5);
}

TEST (ProcessorBuildTest, NameTailPrecisionMidiAndEditor)
{
    KelmMarquettProcessor processor;
    EXPECT_EQ (processor.getName(),
               juce::String (kelm::kTrueStereoBuild ? "Kelm Marquett Stereo" : "Kelm Marquett"));
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), kelm::KelmAmpEngine::tailSeconds (kelm::Params {}));
    // Before preparation the latency is 36 samples; after preparing it is whatever the engine
    // reports, as the next test checks.
    EXPECT_EQ (processor.getLatencySamples(), 36); // before any preparation
    EXPECT_TRUE (processor.supportsDoublePrecisionProcessing());
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), juce::String ("Input"));
    EXPECT_EQ (processor.getBus (false, 0)->getName(), juce::String ("Output"));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorBuildTest, PreparingSetsTheRoutingFlagAndReportsTheLatency)
{
    KelmMarquettProcessor processor;
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
    {
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.engine.trueStereo, kelm::kTrueStereoBuild);
        EXPECT_EQ (processor.getLatencySamples(), processor.engine.getLatencySamples()) << rate;
    }
}

TEST (ProcessorBuildTest, MatchDifferenceIsTheDecibelRatioOfTheGainsWithAFloor)
{
    KelmMarquettProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;
    struct Case { double hd, mt, db; };
    // The difference is 20·log10(mt/hd). For example, 0.5 against 1.0 gives 20·log10(2) ≈ 6.0206
    // dB. A zero MT gain gives -240, and an HD gain of 1e-13, which would give 260 dB, comes back
    // as 240, so these cases stay within ±240 dB.
    const Case cases[] = { { 1.0, 1.0, 0.0 }, { 0.5, 1.0, 6.0206 }, { 1.0, 0.0, -240.0 },
                           { 1e-13, 1.0, 240.0 } };
    for (const auto& c : cases)
    {
        // An empty block recomputes the difference from the engine's gains.
        processor.engine.matchGainHd = c.hd;
        processor.engine.matchGainMt = c.mt;
        juce::AudioBuffer<float> empty (2, 0);
        processor.processBlock (empty, midi);
        EXPECT_NEAR (processor.matchDiffDb.load(), c.db, 1e-3) << c.hd << " " << c.mt;
    }
}

TEST (ProcessorBuildTest, BusLayoutsFollowTheBuild)
{
    using Set = juce::AudioChannelSet;
    KelmMarquettProcessor processor;
    struct Case { Set in, out; bool mono, stereo; };
    // mono and stereo give the expected answer in each build. The stereo build takes only stereo
    // in to stereo out; the mono build also takes mono in, but always needs stereo out.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true, true },
        { Set::mono(), Set::stereo(), true, false },
        { Set::mono(), Set::mono(), false, false },
        { Set::stereo(), Set::mono(), false, false },
        { Set::disabled(), Set::stereo(), false, false },
        { Set::stereo(), Set::disabled(), false, false },
        { Set::createLCR(), Set::stereo(), false, false },
        { Set::stereo(), Set::quadraphonic(), false, false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), kelm::kTrueStereoBuild ? c.stereo : c.mono)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    juce::AudioProcessor::BusesLayout noInput;
    noInput.outputBuses.add (Set::stereo());
    // A layout without any input bus is refused in either build.
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noInput));
}

TEST (ProcessorBuildTest, MonoInputBusRunsWithOneInputChannelInTheMonoBuildOnly)
{
    ChunkRecorder processor;
    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
    // The true-stereo build refuses a mono input and keeps its two input channels, so the chunk
    // check below applies to the mono build only.
    if (kelm::kTrueStereoBuild)
    {
        EXPECT_FALSE (processor.setBusesLayout (layout));
        EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
        return;
    }
    ASSERT_TRUE (processor.setBusesLayout (layout));
    EXPECT_EQ (processor.getTotalNumInputChannels(), 1);

    processor.prepareToPlay (48000.0, 256);
    auto buffer = noise<float> (2, 300);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // Prepared for 256 samples, a 300-sample block splits into 256 + 44 even with one input
    // channel, while the buffer itself still carries two channels.
    EXPECT_EQ (processor.chunks, (std::vector<int> { 256, 44 }));
}

} // namespace
