#include "PluginProcessor.h"
#include "StateBlob.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

using namespace kelm::testfiles;

namespace
{

// What the processor shows of one side.
struct SideView
{
    bool loaded;
    juce::String path, info;
    float switchValue;

    bool operator== (const SideView& o) const
    {
        return loaded == o.loaded && path == o.path && info == o.info && switchValue == o.switchValue;
    }
};

SideView viewOf (KelmMarquettProcessor& proc, int side)
{
    return { proc.irLoaded[side].load(), proc.getIrPath (side), proc.getIrInfo (side),
             proc.apvts.getRawParameterValue (side == 0 ? "hdIr" : "mtIr")->load() };
}

// A saved state of the processor's parameters whose Zodadozi 15 side names the file.
juce::MemoryBlock stateNaming (KelmMarquettProcessor& proc, const juce::File& file)
{
    kelm::StateProperties properties;
    properties.irPath[0] = file.getFullPathName();
    juce::MemoryBlock blob;
    kelm::writeStateBlob (proc.apvts.copyState(), properties, blob);
    return blob;
}

// A FLAC file of the response cut behind its metadata blocks: a header that promises audio,
// and no audio frames.
void writeFlacHeaderOnly (const juce::File& file)
{
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (
            file.createOutputStream().release(), 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 4800);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, defaultSample (0, i));
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* b = static_cast<const unsigned char*> (bytes.getData());
    size_t end = 4; // "fLaC", then blocks of a flag-and-type byte and a 24-bit length

    for (bool last = false; ! last && end + 4 <= bytes.getSize();)
    {
        last = (b[end] & 0x80) != 0;
        end += 4 + ((size_t) b[end + 1] << 16 | (size_t) b[end + 2] << 8 | b[end + 3]);
    }

    file.replaceWithData (b, end);
}

} // namespace

TEST (ImpulseLoading, LoadSetsPathDescriptionFlagAndSwitch)
{
    TempFolder tmp;
    const auto file = tmp["room mic.wav"];
    ASSERT_TRUE (writeAudio (file, 48000.0, 2, 5 * 48000));

    KelmMarquettProcessor proc;
    proc.prepareToPlay (48000.0, 512);
    proc.apvts.getParameter ("mtIr")->setValueNotifyingHost (0.0f);
    const auto before = viewOf (proc, 0);

    juce::String error = "unchanged";
    ASSERT_TRUE (proc.loadImpulse (1, file, error));
    EXPECT_EQ (error, "unchanged");

    const auto side = viewOf (proc, 1);
    EXPECT_TRUE (side.loaded);
    EXPECT_EQ (side.path, file.getFullPathName());
    EXPECT_EQ (side.info, "2000 ms, 48.0 kHz, stereo summed to mono");
    EXPECT_EQ (side.switchValue, 1.0f);
    EXPECT_TRUE (proc.readParams().mtIr);

    EXPECT_TRUE (viewOf (proc, 0) == before);
    EXPECT_FALSE (proc.readParams().hdIr);
}

TEST (ImpulseLoading, FailureChangesNothing)
{
    TempFolder tmp;
    const auto good = tmp["good.aiff"];
    ASSERT_TRUE (writeAudio (good, 44100.0, 1, 22050));

    tmp["cab.txt"].replaceWithText ("text");
    ASSERT_TRUE (writeAudio (tmp["seven.wav"], 48000.0, 1, 7));
    ASSERT_TRUE (tmp["folder.wav"].createDirectory());
    auto huge = pcm16 (2, 48000.0, 50);
    huge.declaredDataBytes = 0x10000000;
    writeRawWav (tmp["huge.wav"], huge);

    // Responses the convolution would trim or normalise to silence, or to infinity or NaN.
    const float quietest = juce::Decibels::decibelsToGain (-80.0f);
    ASSERT_TRUE (writeAudio (tmp["zeros.wav"], 48000.0, 2, 4800, 16, [] (int, int) { return 0.0f; }));
    ASSERT_TRUE (writeAudio (tmp["denormals.wav"], 48000.0, 1, 4800, 32, [] (int, int i) { return (i % 2 ? 1.0e-40f : -1.0e-39f); }));
    ASSERT_TRUE (writeAudio (tmp["below -80 dB.wav"], 48000.0, 1, 4800, 32, [=] (int, int) { return std::nextafter (quietest, 0.0f); }));
    ASSERT_TRUE (writeAudio (tmp["overflow.wav"], 48000.0, 1, 4800, 32, [] (int, int) { return 3.0e38f; }));
    ASSERT_TRUE (writeAudio (tmp["too loud.wav"], 48000.0, 1, 4800, 32, [] (int, int) { return 1.0e18f; }));
    writeFlacHeaderOnly (tmp["cut.flac"]);

    KelmMarquettProcessor proc;
    proc.prepareToPlay (48000.0, 512);
    juce::String error;
    ASSERT_TRUE (proc.loadImpulse (0, good, error)) << error;
    proc.apvts.getParameter ("hdIr")->setValueNotifyingHost (0.0f);

    const auto side0 = viewOf (proc, 0);
    const auto side1 = viewOf (proc, 1);
    EXPECT_EQ (side0.info, "500 ms, 44.1 kHz");

    struct Case { const char* name; const char* message; };
    const Case cases[] = {
        { "cab.txt", "Couldn't read cab.txt (use a WAV or AIFF file)." },
        { "seven.wav", "seven.wav is empty." },
        { "folder.wav", "Couldn't read folder.wav (use a WAV or AIFF file)." },
        { "huge.wav", nullptr },
        { "missing.wav", "Couldn't read missing.wav (use a WAV or AIFF file)." },
        { "zeros.wav", "Couldn't read zeros.wav (it holds no sound)." },
        { "denormals.wav", "Couldn't read denormals.wav (it holds no sound)." },
        { "below -80 dB.wav", "Couldn't read below -80 dB.wav (it holds no sound)." },
        { "cut.flac", "Couldn't read cut.flac (the file is truncated or damaged)." },
        { "overflow.wav", "Couldn't read overflow.wav (its samples are far beyond full scale)." },
        { "too loud.wav", "Couldn't read too loud.wav (its samples are far beyond full scale)." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (int side : { 0, 1 })
        {
            error.clear();
            EXPECT_FALSE (proc.loadImpulse (side, tmp[c.name], error));

            if (c.message != nullptr)
                EXPECT_EQ (error, c.message);
            else
                EXPECT_TRUE (error.contains (c.name)) << error;

            EXPECT_TRUE (viewOf (proc, 0) == side0);
            EXPECT_TRUE (viewOf (proc, 1) == side1);
        }
    }
}

TEST (ImpulseLoading, RemovingASideStopsItsUse)
{
    TempFolder tmp;
    const auto file = tmp["cab.wav"];
    ASSERT_TRUE (writeAudio (file, 48000.0, 1, 2000));

    KelmMarquettProcessor proc;
    juce::String error;
    ASSERT_TRUE (proc.loadImpulse (0, file, error));
    ASSERT_TRUE (proc.loadImpulse (1, file, error));

    proc.clearImpulse (1);
    EXPECT_FALSE (proc.irLoaded[1].load());
    EXPECT_TRUE (proc.getIrPath (1).isEmpty());
    EXPECT_TRUE (proc.getIrInfo (1).isEmpty());
    EXPECT_EQ (proc.apvts.getRawParameterValue ("mtIr")->load(), 1.0f);
    EXPECT_FALSE (proc.readParams().mtIr);
    EXPECT_TRUE (proc.readParams().hdIr);
}

// The impulse-response hook runs a side's block through that side's response: an impulse in
// comes out as the trimmed, normalised response; a side whose flag is off is left alone.
TEST (ImpulseLoading, HookConvolvesFlaggedSidesWithTheirResponse)
{
    TempFolder tmp;
    const auto file = tmp["decay.wav"];
    const auto ir = [] (int, int i) { return 0.5f * std::exp (-0.002f * (float) i); };
    ASSERT_TRUE (writeAudio (file, 48000.0, 1, 4800, 32, ir));

    KelmMarquettProcessor proc;
    juce::String error;
    ASSERT_TRUE (proc.loadImpulse (0, file, error)) << error;
    proc.prepareToPlay (48000.0, 512); // installs the pending response
    proc.engine.setParams (proc.readParams());
    ASSERT_TRUE (proc.engine.params.hdIr);
    ASSERT_FALSE (proc.engine.params.mtIr);

    double hd[256] = { 1.0 };
    double mt[256] = { 1.0 };
    proc.irHook (hd, mt, 256);

    // Normalised to 0.125 over the root of the energy of the response, trimmed where it falls
    // below -80 dB (sample 3733 onwards).
    double energy = 0.0;
    for (int i = 0; i < 4800; ++i)
        if (ir (0, i) >= 1.0e-4f)
            energy += (double) ir (0, i) * ir (0, i);
    const double gain = 0.125 / std::sqrt (energy);

    for (int i = 0; i < 256; ++i)
        EXPECT_NEAR (hd[i], gain * ir (0, i), 1.0e-5) << i;

    EXPECT_EQ (mt[0], 1.0);
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ (mt[i], 0.0);
}

// Responses at the edges of what the convolution trims and normalises: one sample at -80 dB
// and nothing louder, a real but quiet one, one far beyond full scale. Each loads, and an
// impulse through a side at another rate comes out finite, normalised where the convolution
// normalises (to an energy of 1/64).
TEST (ImpulseLoading, QuietAndLoudResponsesStillPlay)
{
    TempFolder tmp;
    const float quietest = juce::Decibels::decibelsToGain (-80.0f);

    struct Case { const char* name; std::function<float (int, int)> sample; bool normalised; };
    const Case cases[] = {
        { "at -80 dB.wav", [=] (int, int i) { return i == 100 ? quietest : 0.0f; }, false },
        { "quiet.wav", [] (int, int i) { return 3.0e-4f * std::exp (-0.002f * (float) i); }, true },
        { "loud.wav", [] (int, int i) { return 1.0e15f * std::exp (-0.002f * (float) i); }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = tmp[c.name];
        ASSERT_TRUE (writeAudio (file, 48000.0, 1, 4800, 32, c.sample));

        KelmMarquettProcessor proc;
        juce::String error;
        ASSERT_TRUE (proc.loadImpulse (0, file, error)) << error;
        proc.prepareToPlay (96000.0, 512); // installs the response, resampled
        proc.engine.setParams (proc.readParams());

        double energy = 0.0;

        for (int block = 0; block < 60; ++block)
        {
            double hd[256] = { block == 0 ? 1.0 : 0.0 };
            double mt[256] = {};
            proc.irHook (hd, mt, 256);

            for (double v : hd)
            {
                ASSERT_TRUE (std::isfinite (v));
                energy += v * v;
            }
        }

        if (c.normalised)
            EXPECT_NEAR (energy, 1.0 / 64.0, 1.0e-3);
        else
            EXPECT_GT (energy, 0.0);
    }
}

// A project naming a file that is cut short, damaged, or not of its extension's format restores
// promptly: the side is left without a response, its path kept. Legal files of every format,
// with odd or empty chunks, open sizes or junk behind their audio, load. Either way the project
// saved then reopens as restored.
TEST (ImpulseLoading, RestoreOfDamagedAndOddFilesReturnsPromptly)
{
    TempFolder tmp;
    KelmMarquettProcessor proc;

    for (const auto& c : impulseFileCases())
    {
        SCOPED_TRACE (c.name);
        const auto file = tmp[c.name];
        ASSERT_TRUE (c.make (file.getFullPathName().toStdString()));
        const auto blob = stateNaming (proc, file);

        ASSERT_TRUE (returnsWithin (std::chrono::seconds (5), [&proc, &blob] {
            proc.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        })) << "restore hangs";

        EXPECT_EQ (proc.irLoaded[0].load(), c.expect == FileCase::loads);
        EXPECT_EQ (proc.getIrPath (0), file.getFullPathName());
        EXPECT_EQ (proc.getIrInfo (0).isNotEmpty(), c.expect == FileCase::loads);

        // What it then saves reopens the same, and saves the same again.
        const auto restored = viewOf (proc, 0);
        juce::MemoryBlock saved, again;
        proc.getStateInformation (saved);
        proc.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        EXPECT_TRUE (viewOf (proc, 0) == restored);
        proc.getStateInformation (again);
        EXPECT_EQ (again, saved);
    }
}
