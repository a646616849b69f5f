#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "KelmAmpEngine.h"
#include "Params.h"

#include <atomic>

// The host-facing audio processor of both deliverables. The editor reads the parameter state,
// meters and impulse-response flags directly; the impulse-response paths and descriptions,
// which other threads may write, only as copies through getIrPath and getIrInfo.
class KelmMarquettProcessor : public juce::AudioProcessor
{
public:
    KelmMarquettProcessor();
    ~KelmMarquettProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }

    // What the current settings can ring after the input stops (the engine's estimate).
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // Snapshot of every parameter for one block; the impulse-response flags are on only where
    // a response is loaded. Tempo fields keep their defaults.
    kelm::Params readParams() const;

    // Called by the engine once per chunk when a side uses an impulse response: convolves the
    // flagged sides' blocks in place.
    virtual void irHook (double* hdBlock, double* mtBlock, int n);

    // Reads an impulse-response file and hands it to the side's convolution engine (side 0 the
    // HD15, 1 the MT15), then records its path and description and switches the side's
    // response on. On failure returns false with a message naming the file and changes nothing.
    bool loadImpulse (int side, const juce::File& file, juce::String& error);

    // The editor's remove button: the side no longer uses its response; the switch and the
    // convolution engine keep their state.
    void clearImpulse (int side);

    // Copies of a side's impulse-response path and description. Loading, restoring and saving
    // may run on other threads than the editor, so the strings are only reached under a lock.
    juce::String getIrPath (int side) const;
    juce::String getIrInfo (int side) const;

    juce::AudioProcessorValueTreeState apvts;

    std::atomic<float> meterHd { 0.0f };
    std::atomic<float> meterMt { 0.0f };
    std::atomic<float> matchDiffDb { 0.0f };
    std::atomic<float> uiScale { 0.8f };
    std::atomic<int> uiHeight { 0 };

    kelm::KelmAmpEngine engine;

    std::atomic<int> currentProgram { 0 };

    juce::dsp::Convolution irConvolution[2] {
        juce::dsp::Convolution { juce::dsp::Convolution::NonUniform { 256 } },
        juce::dsp::Convolution { juce::dsp::Convolution::NonUniform { 256 } }
    };
    std::atomic<bool> irLoaded[2] { { false }, { false } };
    float irScratch[kelm::KelmAmpEngine::kMaxChunk] = {};

private:
    // Watches the tail on the message thread and tells the host when it changes.
    struct TailWatcher : juce::Timer
    {
        explicit TailWatcher (KelmMarquettProcessor& p) : owner (p) {}
        void timerCallback() override;
        KelmMarquettProcessor& owner;
        std::atomic<double> announced { 0.0 }; // the tail the host last heard of
    };

    // Host tempo of the last block, for tempo-synced echoes in the tail.
    std::atomic<double> hostBpm { 120.0 };
    TailWatcher tailWatcher { *this };

    // Reads and hands over a response; switchOn also sets the side's switch parameter.
    bool loadImpulseFile (int side, const juce::File& file, juce::String& error, bool switchOn);
    void setIrText (int side, const juce::String& path, const juce::String& info);

    // The largest block the convolution engines are prepared for (set with the callback lock held).
    int irBlockSize = kelm::KelmAmpEngine::kMaxChunk;

    juce::String irPath[2];
    juce::String irInfo[2];
    mutable juce::CriticalSection irTextLock; // guards irPath and irInfo
    juce::CriticalSection irLoadLock;         // one load, removal or restore at a time

    template <typename T>
    void processImpl (juce::AudioBuffer<T>& buffer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelmMarquettProcessor)
};
