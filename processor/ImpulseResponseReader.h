#pragma once

#include "AudioFileStart.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kelm
{

// An impulse response read from a file, ready for a convolution engine: at most two seconds
// of the file's start, its channels averaged to one.
struct ImpulseResponse
{
    juce::AudioBuffer<float> mono;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::String description;
};

// Limits on what a file's header may claim before anything is allocated for it.
inline constexpr audiofile::Limits impulseLimits {};

// Reads an impulse-response file: WAV, AIFF, FLAC, Ogg (Vorbis, Opus or FLAC) or MP3, chosen by its
// extension (see audiofile::readFileStart, which checks the file and reads it within the
// limits above). A response that the convolution would trim or normalise to silence, or to
// infinity or NaN, is refused. On failure returns false, sets error to a message naming the
// file and saying what is wrong with it, and leaves out untouched.
bool readImpulseResponse (const juce::File& file, ImpulseResponse& out, juce::String& error);

// The file chooser's patterns for impulse responses: "*.wav;*.bwf;..." for every extension the
// reader takes, then the same in capitals, for dialogs that match letter case.
juce::String impulseFilePatterns();

// "2000 ms, 48.0 kHz" plus ", stereo summed to mono" for two or more channels.
juce::String describeImpulseResponse (juce::int64 numSamples, double sampleRate, int numChannels);

} // namespace kelm
