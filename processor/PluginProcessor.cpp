#include "PluginProcessor.h"

#include "BuildVariant.h"
#include "FactoryPresets.h"
#include "ImpulseResponseReader.h"
#include "PluginEditor.h"
#include "StateBlob.h"

#include <algorithm>
#include <cmath>
#include <cstring>

KelmMarquettProcessor::KelmMarquettProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "KelmMarquett", createLayout())
{
    // The latency of the engine's construction-time rate, so that a host reading it before
    // the first preparation already sees the right value; preparation updates it.
    setLatencySamples (engine.getLatencySamples());

    tailWatcher.announced = getTailLengthSeconds();
    tailWatcher.startTimerHz (4);
}

KelmMarquettProcessor::~KelmMarquettProcessor()
{
    tailWatcher.stopTimer();
}

double KelmMarquettProcessor::getTailLengthSeconds() const
{
    auto p = readParams();
    p.bpm = hostBpm.load();
    return kelm::KelmAmpEngine::tailSeconds (p);
}

void KelmMarquettProcessor::TailWatcher::timerCallback()
{
    // Hosts read the tail when they activate the plug-in or render; a change is announced
    // as a change of the plug-in's state, the only signal the wrappers pass on for it.
    const double tail = owner.getTailLengthSeconds();
    const double last = announced.load();
    if (std::abs (tail - last) > 0.01 * last + 0.01)
    {
        announced = tail;
        owner.updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
    }
}

const juce::String KelmMarquettProcessor::getName() const
{
    return kelm::kTrueStereoBuild ? "Kelm Marquett Stereo" : "Kelm Marquett";
}

void KelmMarquettProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.trueStereo = kelm::kTrueStereoBuild;
    engine.setParams (readParams());
    engine.prepare (sampleRate);
    setLatencySamples (engine.getLatencySamples());

    // The convolution engines must not be prepared while a block runs through them; hosts
    // normally guarantee that, the lock makes sure of it. They are prepared for the host's
    // block size (at most a chunk), so that each host block carries an even share of their
    // work; they stay without latency whatever the size.
    const juce::ScopedLock lock (getCallbackLock());
    irBlockSize = std::clamp (maximumExpectedSamplesPerBlock, 1, kelm::KelmAmpEngine::kMaxChunk);
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) irBlockSize, 1 };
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
            {
                p.bpm = *bpm;
                hostBpm.store (*bpm);
            }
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

        // A host may send longer blocks than it announced: the convolution engines take at most
        // the block size they were prepared for.
        for (int offset = 0; offset < n; offset += irBlockSize)
        {
            float* channels[] = { irScratch + offset };
            juce::dsp::AudioBlock<float> audio (channels, 1, (size_t) std::min (irBlockSize, n - offset));
            irConvolution[side].process (juce::dsp::ProcessContextReplacing<float> (audio));
        }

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
    return new KelmMarquettEditor (*this);
}

int KelmMarquettProcessor::getNumPrograms()
{
    return static_cast<int> (kelm::factoryPresets().size());
}

int KelmMarquettProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

void KelmMarquettProcessor::setCurrentProgram (int index)
{
    const auto& presets = kelm::factoryPresets();

    if (static_cast<unsigned> (index) >= presets.size())
        return;

    currentProgram = index;

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    for (const auto& [id, value] : presets[static_cast<size_t> (index)].values)
        if (auto* parameter = apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

const juce::String KelmMarquettProcessor::getProgramName (int index)
{
    const auto& presets = kelm::factoryPresets();

    if (static_cast<unsigned> (index) >= presets.size())
        return {};

    return juce::String::fromUTF8 (presets[static_cast<size_t> (index)].name);
}

void KelmMarquettProcessor::changeProgramName (int, const juce::String&)
{
}

juce::String KelmMarquettProcessor::getIrPath (int side) const
{
    if (side != 0 && side != 1)
        return {};

    const juce::ScopedLock lock (irTextLock);
    return irPath[side];
}

juce::String KelmMarquettProcessor::getIrInfo (int side) const
{
    if (side != 0 && side != 1)
        return {};

    const juce::ScopedLock lock (irTextLock);
    return irInfo[side];
}

void KelmMarquettProcessor::setIrText (int side, const juce::String& path, const juce::String& info)
{
    const juce::ScopedLock lock (irTextLock);
    irPath[side] = path;
    irInfo[side] = info;
}

bool KelmMarquettProcessor::loadImpulse (int side, const juce::File& file, juce::String& error)
{
    return loadImpulseFile (side, file, error, true);
}

bool KelmMarquettProcessor::loadImpulseFile (int side, const juce::File& file, juce::String& error, bool switchOn)
{
    if (side != 0 && side != 1)
        return false;

    {
        const juce::ScopedLock loading (irLoadLock);

        // The file is read without holding the callback lock: the audio thread never waits
        // for a disk.
        kelm::ImpulseResponse response;

        if (! kelm::readImpulseResponse (file, response, error))
            return false;

        // Posting to the convolution engine's queue is quick, but must not overlap its
        // processing; the engine's background loader then builds the new response.
        {
            const juce::ScopedLock audio (getCallbackLock());
            irConvolution[side].loadImpulseResponse (std::move (response.mono), response.sampleRate,
                                                     juce::dsp::Convolution::Stereo::no,
                                                     juce::dsp::Convolution::Trim::yes,
                                                     juce::dsp::Convolution::Normalise::yes);
        }

        setIrText (side, file.getFullPathName(), response.description);
        irLoaded[side] = true;
    }

    if (switchOn)
        if (auto* parameter = apvts.getParameter (side == 0 ? "hdIr" : "mtIr"))
            parameter->setValueNotifyingHost (1.0f);

    return true;
}

void KelmMarquettProcessor::clearImpulse (int side)
{
    if (side != 0 && side != 1)
        return;

    const juce::ScopedLock loading (irLoadLock);
    irLoaded[side] = false;
    setIrText (side, {}, {});
}

void KelmMarquettProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    kelm::StateProperties properties;
    properties.program = currentProgram.load();
    properties.uiScale = uiScale.load();
    properties.uiHeight = uiHeight.load();

    for (int side = 0; side < 2; ++side)
        properties.irPath[side] = getIrPath (side);

    kelm::writeStateBlob (apvts.copyState(), properties, destData);
}

namespace
{

// True when juce::File reads a saved path without the working directory: the path starts at
// the root or a home folder, no ".." climbs back past that start (juce::File would drop the
// start with it and resolve the rest against the working directory), and the file's full path
// is absolute (a home folder of an unknown user is left unexpanded).
bool isAbsoluteSavedPath (const juce::String& path)
{
    if (! path.startsWithChar ('/') && ! path.startsWithChar ('~'))
        return false;

    // The first component is the start: empty for the root, or "~name". Empty components
    // count as a level, as juce::File counts them when it removes "..".
    const auto components = juce::StringArray::fromTokens (path, "/", {});
    int level = 0;

    for (int i = 1; i < components.size(); ++i)
    {
        if (components[i] == "..")
        {
            if (--level < 0)
                return false;
        }
        else if (components[i] != ".")
        {
            ++level;
        }
    }

    return juce::File (path).getFullPathName().startsWithChar ('/');
}

// True when neither the saved path nor the file's full path ("~" expanded) is longer than any
// path the system opens: a longer one names no file, and keeping it would let saves outgrow what
// the reader takes. All bytes count (String::getNumBytesAsUTF8 stops at a byte JUCE reads as zero).
bool fitsLongestPath (const juce::String& path)
{
    return std::strlen (path.toRawUTF8()) <= kelm::longestPathBytes
        && std::strlen (juce::File (path).getFullPathName().toRawUTF8()) <= kelm::longestPathBytes;
}

} // namespace

void KelmMarquettProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto state = kelm::readStateBlob (data, sizeInBytes, apvts.state.getType());

    if (! state.isValid())
        return;

    juce::StringArray ids;
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.add (ranged->paramID);

    // Each saved value as the parameter will hold it (in range, on its steps), non-finite ones
    // as the default: the restored tree then says exactly what the parameters are set to.
    kelm::sanitiseParameterValues (state, ids, [this] (const juce::String& id, double value) {
        auto* parameter = apvts.getParameter (id);
        const auto normalised = std::isfinite (value)
                                  ? parameter->convertTo0to1 (static_cast<float> (juce::jlimit (-1.0e30, 1.0e30, value)))
                                  : parameter->getDefaultValue();
        return static_cast<double> (parameter->convertFrom0to1 (normalised));
    });

    // A state whose next save, after any change the user can still make, might be more than the
    // reader takes is refused whole, as any state that cannot be read.
    if (! kelm::savesWithinReaderLimit (state, ids))
        return;

    const auto properties = kelm::readStateProperties (state, getNumPrograms());

    const juce::ScopedLock loading (irLoadLock);

    currentProgram = properties.program;
    uiScale = properties.uiScale;
    uiHeight = properties.uiHeight;

    // The previous project's responses stop here; each side is loaded again below if its file
    // can be read.
    irLoaded[0] = false;
    irLoaded[1] = false;

    apvts.replaceState (state);
    // A restored project is as saved: its tail is no change to announce.
    tailWatcher.announced = getTailLengthSeconds();

    for (int side = 0; side < 2; ++side)
    {
        const auto& path = properties.irPath[side];

        // A path that is not absolute is ignored: the working directory is the host's. So is a
        // path longer than any the system opens.
        if (isAbsoluteSavedPath (path) && fitsLongestPath (path))
        {
            // The switch keeps the value the project saved. A file that cannot be read leaves
            // the side without a response but keeps its path, so that saving the project again
            // does not lose it.
            juce::String error;

            if (! loadImpulseFile (side, juce::File (path), error, false))
                setIrText (side, path, {});
        }
        else
        {
            setIrText (side, {}, {});
        }
    }
}
