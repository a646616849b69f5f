#include "ImpulseResponseReader.h"

#include "AudioFileChunks.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sys/stat.h>

namespace kelm
{

namespace
{

juce::String unreadableMessage (const juce::File& file)
{
    return "Couldn't read " + file.getFileName() + " (use a WAV or AIFF file).";
}

juce::String unsupportedMessage (const juce::File& file)
{
    return "Couldn't read " + file.getFileName()
         + " (its sample rate, channel count or sample format is not supported).";
}

juce::String damagedMessage (const juce::File& file)
{
    return "Couldn't read " + file.getFileName() + " (the file is truncated or damaged).";
}

juce::String tooLargeMessage (const juce::File& file)
{
    return "Couldn't read " + file.getFileName()
         + " (its first two seconds hold more audio than eight channels at 384 kHz).";
}

juce::String silentMessage (const juce::File& file)
{
    return "Couldn't read " + file.getFileName() + " (it holds no sound).";
}

juce::String tooLoudMessage (const juce::File& file)
{
    return "Couldn't read " + file.getFileName() + " (its samples are far beyond full scale).";
}

// Size in bytes of a regular file, or -1 for anything else (missing, directory, FIFO,
// device, socket). Checked before opening: opening a FIFO blocks until a writer appears.
juce::int64 regularFileSize (const juce::File& file)
{
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return -1;

    return static_cast<juce::int64> (info.st_size);
}

// Uncompressed formats store every frame in full, so the length the header declares must fit
// in the file beside the smallest possible header of the format.
bool declaredLengthFits (const juce::AudioFormatReader& reader, juce::int64 fileSize)
{
    juce::int64 minimumHeader = 0;

    if (reader.getFormatName() == "WAV file")
        minimumHeader = 44;
    else if (reader.getFormatName() == "AIFF file")
        minimumHeader = 54;
    else
        return true; // compressed formats end where their data ends

    const auto bits = reader.bitsPerSample;

    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;

    const auto bytesPerFrame = static_cast<juce::int64> (reader.numChannels) * static_cast<juce::int64> (bits / 8);
    const auto available = fileSize - minimumHeader;

    return available >= 0 && reader.lengthInSamples <= available / bytesPerFrame;
}

// The framework's WAV and AIFF readers walk every chunk of the file when they are created; the
// chunks are checked first.
bool chunksAreSound (const juce::File& file, juce::AudioFormatManager& formats)
{
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());

    if (dynamic_cast<juce::WavAudioFormat*> (format) == nullptr && dynamic_cast<juce::AiffAudioFormat*> (format) == nullptr)
        return true;

    // A file that does not open is left to the reader, which then refuses it.
    juce::FileInputStream input (file);
    return ! input.openedOk() || audioFileChunksAreSound (input);
}

} // namespace

juce::String describeImpulseResponse (juce::int64 numSamples, double sampleRate, int numChannels)
{
    const auto ms = std::nearbyint (static_cast<double> (numSamples) * 1000.0 / sampleRate);

    char kHz[32];
    std::snprintf (kHz, sizeof (kHz), "%.1f", sampleRate / 1000.0);

    juce::String text = juce::String (static_cast<juce::int64> (ms)) + " ms, " + juce::String (kHz) + " kHz";

    if (numChannels > 1)
        text += ", stereo summed to mono";

    return text;
}

bool readImpulseResponse (const juce::File& file, ImpulseResponse& out, juce::String& error)
{
    const auto fileSize = regularFileSize (file);

    if (fileSize < 0)
    {
        error = unreadableMessage (file);
        return false;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    if (! chunksAreSound (file, formats))
    {
        error = damagedMessage (file);
        return false;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        error = unreadableMessage (file);
        return false;
    }

    if (reader->lengthInSamples < impulseLimits::minSamples)
    {
        error = file.getFileName() + " is empty.";
        return false;
    }

    const auto rate = reader->sampleRate;
    const auto numChannels = static_cast<juce::int64> (reader->numChannels);

    if (! std::isfinite (rate) || rate < impulseLimits::minSampleRate || rate > impulseLimits::maxSampleRate
        || numChannels < 1 || numChannels > impulseLimits::maxChannels)
    {
        error = unsupportedMessage (file);
        return false;
    }

    if (! declaredLengthFits (*reader, fileSize))
    {
        error = damagedMessage (file);
        return false;
    }

    const auto cap = static_cast<juce::int64> (rate * impulseLimits::maxSeconds);
    const auto length = std::min (reader->lengthInSamples, cap);
    const auto nch = static_cast<int> (numChannels);

    if (length * numChannels > impulseLimits::maxSamplesRead)
    {
        error = tooLargeMessage (file);
        return false;
    }

    // Read in small blocks and average as we go: memory stays at the mono result plus one block,
    // however many channels the file has. Per sample this is the same sum as averaging a buffer
    // of the whole file: cleared, then each channel in order added with gain 1 / nch.
    juce::AudioBuffer<float> mono (1, static_cast<int> (length));
    mono.clear();

    constexpr int blockSize = 4096;
    juce::AudioBuffer<float> block (nch, blockSize);
    const float gain = 1.0f / static_cast<float> (nch);

    for (juce::int64 pos = 0; pos < length; pos += blockSize)
    {
        const auto n = static_cast<int> (std::min<juce::int64> (blockSize, length - pos));

        if (! reader->read (block.getArrayOfWritePointers(), nch, pos, n))
        {
            error = damagedMessage (file);
            return false;
        }

        for (int ch = 0; ch < nch; ++ch)
            mono.addFrom (0, static_cast<int> (pos), block, ch, 0, n, gain);
    }

    // A NaN or infinity would turn the whole normalised response into NaN.
    const auto* samples = mono.getReadPointer (0);
    float peak = 0.0f;
    double energy = 0.0;

    for (int i = 0; i < mono.getNumSamples(); ++i)
    {
        if (! std::isfinite (samples[i]))
        {
            error = damagedMessage (file);
            return false;
        }

        peak = std::max (peak, std::abs (samples[i]));
        energy += static_cast<double> (samples[i]) * static_cast<double> (samples[i]);
    }

    // The convolution trims the response to where it reaches -80 dB, in single precision as
    // here; nothing louder leaves a silent response.
    if (peak < juce::Decibels::decibelsToGain (-80.0f))
    {
        error = silentMessage (file);
        return false;
    }

    // It then resamples the response to the host's rate and scales it by the inverse root of its
    // energy, summed in single precision. Resampling (linear interpolation and a low-pass of
    // gain at most 1) multiplies the energy by less than twice the ratio of the rates plus one;
    // with twice that as margin and host rates up to the highest rate read, the sum stays finite.
    // An infinite sum would make the scale zero, or NaN.
    const double headroom = 4.0 * (impulseLimits::maxSampleRate / rate + 1.0);

    if (! (energy * headroom < static_cast<double> (std::numeric_limits<float>::max())))
    {
        error = tooLoudMessage (file);
        return false;
    }

    out.mono = std::move (mono);
    out.sampleRate = rate;
    out.numChannels = nch;
    out.description = describeImpulseResponse (length, rate, nch);
    return true;
}

} // namespace kelm
