#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "KelmAmpEngine.h"
#include "Params.h"

#include <atomic>

// The host-facing audio processor of both deliverables. Members are public: the editor reads
// the parameter state, meters and impulse-response state directly.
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

    double getTailLengthSeconds() const override { return 0.1; }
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

    juce::AudioProcessorValueTreeState apvts;

    std::atomic<float> meterHd { 0.0f };
    std::atomic<float> meterMt { 0.0f };
    std::atomic<float> matchDiffDb { 0.0f };
    std::atomic<float> uiScale { 0.8f };
    std::atomic<int> uiHeight { 0 };

    kelm::KelmAmpEngine engine;

    int currentProgram = 0;

    juce::dsp::Convolution irConvolution[2] {
        juce::dsp::Convolution { juce::dsp::Convolution::NonUniform { 256 } },
        juce::dsp::Convolution { juce::dsp::Convolution::NonUniform { 256 } }
    };
    std::atomic<bool> irLoaded[2] { { false }, { false } };
    juce::String irPath[2];
    juce::String irInfo[2];
    float irScratch[kelm::KelmAmpEngine::kMaxChunk] = {};

private:
    template <typename T>
    void processImpl (juce::AudioBuffer<T>& buffer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelmMarquettProcessor)
};
