#include "ImpulseResponseReader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdio>
#include <limits>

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

juce::String notItsFormatMessage (const juce::File& file, const char* formatName)
{
    const bool vowel = formatName[0] == 'A' || formatName[0] == 'O' || formatName[0] == 'M';
    return "Couldn't read " + file.getFileName() + " (it is not " + (vowel ? "an " : "a ") + formatName + " file).";
}

} // namespace

juce::String impulseFilePatterns()
{
    juce::StringArray lower, upper;

    for (const auto& extension : audiofile::readExtensions())
    {
        lower.add ("*." + juce::String (extension));
        upper.add ("*." + juce::String (extension).toUpperCase());
    }

    lower.addArray (upper);
    return lower.joinIntoString (";");
}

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
    const auto start = audiofile::readFileStart (file.getFullPathName().toStdString(), impulseLimits);

    switch (start.outcome)
    {
        case audiofile::Outcome::read:         break;
        case audiofile::Outcome::notAudioFile: error = unreadableMessage (file); return false;
        case audiofile::Outcome::notItsFormat: error = notItsFormatMessage (file, start.formatName); return false;
        case audiofile::Outcome::unsupported:  error = unsupportedMessage (file); return false;
        case audiofile::Outcome::damaged:      error = damagedMessage (file); return false;
        case audiofile::Outcome::tooLarge:     error = tooLargeMessage (file); return false;
        case audiofile::Outcome::empty:        error = file.getFileName() + " is empty."; return false;
    }

    const auto rate = start.sampleRate;
    const auto nch = start.numChannels;
    const auto length = static_cast<int> (start.mono.size());
    juce::AudioBuffer<float> mono (1, length);
    mono.copyFrom (0, 0, start.mono.data(), length);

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
    const double headroom = 4.0 * (impulseLimits.maxSampleRate / rate + 1.0);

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
