#pragma once

// Audio files written by the tests into a temporary folder: well-formed files through the
// framework's writers, and hand-made headers for files that lie about their contents.

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <unistd.h>
#include <vector>

namespace kelm::testfiles
{

// A fresh folder below the system temp folder, deleted with the object. Its name is unique
// across processes, since the test runner starts several at once.
struct TempFolder
{
    TempFolder()
        : dir (juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("kelm-test-" + juce::String ((int) ::getpid()) + "-"
                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        dir.createDirectory();
    }

    ~TempFolder() { dir.deleteRecursively(); }

    juce::File operator[] (const juce::String& name) const { return dir.getChildFile (name); }

    juce::File dir;
};

// Sample value of channel ch at index i, used by writeAudio when no generator is given: a
// decaying signal that differs between channels.
inline float defaultSample (int ch, int i)
{
    return 0.5f * std::exp (-0.001f * static_cast<float> (i)) * (ch % 2 == 0 ? 1.0f : -0.5f)
         * (1.0f + 0.1f * static_cast<float> (ch));
}

// Writes numSamples frames through the framework's WAV or AIFF writer (chosen by extension).
inline bool writeAudio (const juce::File& file, double rate, int channels, int numSamples, int bits = 24,
                        std::function<float (int, int)> sample = defaultSample)
{
    std::unique_ptr<juce::AudioFormat> format;

    if (file.hasFileExtension ("aif;aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, static_cast<unsigned int> (channels), bits, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // now owned by the writer

    juce::AudioBuffer<float> buffer (channels, std::max (numSamples, 1));

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, sample (ch, i));

    return writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
}

// A RIFF/WAVE file built byte by byte, so that every header field can be set to any value.
struct WavHeader
{
    juce::uint16 format = 1; // 1 PCM, 3 float
    juce::uint16 channels = 1;
    juce::uint32 sampleRate = 48000;
    juce::uint16 bits = 16;
    juce::uint32 declaredDataBytes = 0;     // the data chunk's size field
    std::vector<char> data;                  // the bytes actually present after it
};

inline void writeRawWav (const juce::File& file, const WavHeader& h)
{
    juce::MemoryOutputStream out;
    const auto blockAlign = static_cast<juce::uint16> (h.channels * h.bits / 8);

    out.write ("RIFF", 4);
    out.writeInt (static_cast<int> (36 + h.declaredDataBytes));
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (static_cast<short> (h.format));
    out.writeShort (static_cast<short> (h.channels));
    out.writeInt (static_cast<int> (h.sampleRate));
    out.writeInt (static_cast<int> (h.sampleRate * blockAlign));
    out.writeShort (static_cast<short> (blockAlign));
    out.writeShort (static_cast<short> (h.bits));
    out.write ("data", 4);
    out.writeInt (static_cast<int> (h.declaredDataBytes));
    out.write (h.data.data(), h.data.size());

    file.replaceWithData (out.getData(), out.getDataSize());
}

// A well-formed header for frames of 16-bit PCM whose data is all present.
inline WavHeader pcm16 (int channels, double rate, int frames)
{
    WavHeader h;
    h.channels = static_cast<juce::uint16> (channels);
    h.sampleRate = static_cast<juce::uint32> (rate);
    h.declaredDataBytes = static_cast<juce::uint32> (frames * channels * 2);
    h.data.assign (h.declaredDataBytes, 0);

    for (size_t i = 0; i < h.data.size(); i += 2)
        h.data[i + 1] = 0x10; // a small constant value

    return h;
}

// A big-endian AIFF with a COMM chunk whose fields are given directly.
inline void writeRawAiff (const juce::File& file, juce::uint16 channels, juce::uint32 declaredFrames,
                          juce::uint16 bits, juce::uint32 ssndBytes, size_t presentBytes)
{
    juce::MemoryOutputStream out;

    const auto be32 = [&out] (juce::uint32 v) { out.writeIntBigEndian (static_cast<int> (v)); };
    const auto be16 = [&out] (juce::uint16 v) { out.writeShortBigEndian (static_cast<short> (v)); };

    out.write ("FORM", 4);
    be32 (4 + 26 + 16 + ssndBytes);
    out.write ("AIFF", 4);
    out.write ("COMM", 4);
    be32 (18);
    be16 (channels);
    be32 (declaredFrames);
    be16 (bits);
    // 44100 as an 80-bit extended float
    const unsigned char rate[10] = { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 };
    out.write (rate, 10);
    out.write ("SSND", 4);
    be32 (ssndBytes);
    be32 (0);
    be32 (0);
    std::vector<char> payload (presentBytes, 0x01);
    out.write (payload.data(), payload.size());

    file.replaceWithData (out.getData(), out.getDataSize());
}

} // namespace kelm::testfiles
