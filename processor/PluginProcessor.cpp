#include "PluginProcessor.h"

#include "BuildVariant.h"

#include <algorithm>
#include <cmath>

KelmMarquettProcessor::KelmMarquettProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "KelmMarquett", createLayout())
{
}

KelmMarquettProcessor::~KelmMarquettProcessor() = default;

const juce::String KelmMarquettProcessor::getName() const
{
    return kelm::kTrueStereoBuild ? "Kelm Marquett Stereo" : "Kelm Marquett";
}

void KelmMarquettProcessor::prepareToPlay (double sampleRate, int)
{
    engine.trueStereo = kelm::kTrueStereoBuild;
    engine.setParams (readParams());
    engine.prepare (sampleRate);
    setLatencySamples (engine.getLatencySamples());

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) kelm::KelmAmpEngine::kMaxChunk, 1 };
    for (auto& conv : irConvolution)
    {
        conv.prepare (spec);
        conv.reset();
    }
}

void KelmMarquettProcessor::releaseResources()
{
}

void KelmMarquettProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processImpl (buffer);
}

void KelmMarquettProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processImpl (buffer);
}

template <typename T>
void KelmMarquettProcessor::processImpl (juce::AudioBuffer<T>& buffer)
{
    constexpr int chunk = kelm::KelmAmpEngine::kMaxChunk;
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int inputs = getTotalNumInputChannels();

    kelm::Params p = readParams();
    if (auto* playHead = getPlayHead())
    {
        if (const auto position = playHead->getPosition())
        {
            if (const auto bpm = position->getBpm())
                p.bpm = *bpm;
            const auto ppq = position->getPpqPosition();
            if (ppq)
                p.ppq = *ppq;
            p.isPlaying = position->getIsPlaying() && ppq.hasValue();
        }
    }
    engine.setParams (p);

    T* outL = buffer.getWritePointer (0);
    T* outR = buffer.getWritePointer (1);
    auto hook = [this] (double* hd, double* mt, int count) { irHook (hd, mt, count); };

    // The engine writes into the buffer channels that hold its input: copy each chunk first.
    T inL[chunk];
    T inR[chunk];
    for (int offset = 0; offset < n; offset += chunk)
    {
        const int m = std::min (chunk, n - offset);
        std::copy_n (buffer.getReadPointer (0, offset), m, inL);
        const T* right = nullptr;
        if (inputs >= 2)
        {
            std::copy_n (buffer.getReadPointer (1, offset), m, inR);
            right = inR;
        }
        engine.process (inL, right, outL + offset, outR + offset, m, hook);
    }

    for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, n);

    meterHd.store (static_cast<float> (engine.peakHd));
    meterMt.store (static_cast<float> (engine.peakMt));
    const double diff = 20.0 * std::log10 (std::max (engine.matchGainMt, 1e-12))
                      - 20.0 * std::log10 (std::max (engine.matchGainHd, 1e-12));
    matchDiffDb.store (static_cast<float> (diff));
}

template void KelmMarquettProcessor::processImpl<float> (juce::AudioBuffer<float>&);
template void KelmMarquettProcessor::processImpl<double> (juce::AudioBuffer<double>&);

void KelmMarquettProcessor::irHook (double* hdBlock, double* mtBlock, int n)
{
    const bool use[2] = { engine.params.hdIr, engine.params.mtIr };
    double* blocks[2] = { hdBlock, mtBlock };
    for (int side = 0; side < 2; ++side)
    {
        if (! use[side])
            continue;
        double* block = blocks[side];
        for (int i = 0; i < n; ++i)
            irScratch[i] = static_cast<float> (block[i]);

        float* channels[] = { irScratch };
        juce::dsp::AudioBlock<float> audio (channels, 1, (size_t) n);
        irConvolution[side].process (juce::dsp::ProcessContextReplacing<float> (audio));

        for (int i = 0; i < n; ++i)
            block[i] = static_cast<double> (irScratch[i]);
    }
}

bool KelmMarquettProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.getMainOutputChannelSet() != juce::AudioChannelSet::stereo())
        return false;

    const auto input = layouts.getMainInputChannelSet();
    if (input == juce::AudioChannelSet::stereo())
        return true;
    return ! kelm::kTrueStereoBuild && input == juce::AudioChannelSet::mono();
}

juce::AudioProcessorEditor* KelmMarquettProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

// Programs and saved state: a single default program and the plain parameter state until
// the factory programs and the full state format are in place.
int KelmMarquettProcessor::getNumPrograms()
{
    return 1;
}

int KelmMarquettProcessor::getCurrentProgram()
{
    return currentProgram;
}

void KelmMarquettProcessor::setCurrentProgram (int index)
{
    currentProgram = juce::jlimit (0, getNumPrograms() - 1, index);
}

const juce::String KelmMarquettProcessor::getProgramName (int index)
{
    return index == 0 ? "Default" : juce::String();
}

void KelmMarquettProcessor::changeProgramName (int, const juce::String&)
{
}

void KelmMarquettProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void KelmMarquettProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (apvts.state.getType()))
            apvts.replaceState (juce::ValueTree::fromXml (*xml));
}
