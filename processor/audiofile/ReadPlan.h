#pragma once

#include "AudioFileStart.h"

#include <algorithm>
#include <cstdint>

namespace kelm::audiofile
{

// How many frames to read of a stream, decided before any audio is decoded.
struct ReadPlan
{
    Outcome outcome = Outcome::read; // `read` when the stream is to be read
    std::int64_t frames = 0;         // at most limits.maxSeconds
};

// The plan for a stream of this rate and channel count; knownFrames is the length its header
// declares, or -1 when it is open or only an estimate.
inline ReadPlan planRead (double rate, int channels, std::int64_t knownFrames, const Limits& limits)
{
    if (! (rate >= limits.minSampleRate && rate <= limits.maxSampleRate) || channels < 1 || channels > limits.maxChannels)
        return { Outcome::unsupported };

    if (knownFrames >= 0 && knownFrames < limits.minFrames)
        return { Outcome::empty };

    const auto cap = static_cast<std::int64_t> (rate * limits.maxSeconds);
    const auto frames = knownFrames >= 0 ? std::min (knownFrames, cap) : cap;

    if (frames * channels > limits.maxSamplesRead)
        return { Outcome::tooLarge };

    return { Outcome::read, frames };
}

// Averages interleaved frames into out: per frame, the channels in order, each times
// 1 / channels, added to zero in single precision.
inline void mixToMono (const float* interleaved, std::int64_t frames, int channels, float* out)
{
    const float gain = 1.0f / static_cast<float> (channels);

    for (std::int64_t i = 0; i < frames; ++i)
    {
        float sum = 0.0f;

        for (int ch = 0; ch < channels; ++ch)
            sum += interleaved[i * channels + ch] * gain;

        out[i] = sum;
    }
}

} // namespace kelm::audiofile
