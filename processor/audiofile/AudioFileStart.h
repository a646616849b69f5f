#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelm::audiofile
{

// What reading the start of an audio file came to.
enum class Outcome
{
    read,         // the samples are in `mono`
    notAudioFile, // missing, not a regular file, or an extension of no format read here
    notItsFormat, // the bytes are not of the format its extension names
    unsupported,  // a rate, channel count or sample encoding outside what is read
    damaged,      // cut short, a chunk or frame that fails its check, or a decoder error
    tooLarge,     // more samples to read than the limit allows
    empty,        // fewer frames than the minimum
};

// Bounds on what is read, checked before any audio is decoded; the defaults are those of
// impulse responses.
struct Limits
{
    double minSampleRate = 1000.0;
    double maxSampleRate = 768000.0;
    int maxChannels = 64;
    double maxSeconds = 2.0; // only the file's start is read
    std::int64_t minFrames = 8;

    // Samples read (frames times channels): as many as two seconds of eight channels at
    // 384 kHz. Reading runs on the caller's thread, which for a restored project may be one
    // that holds up the host's audio; this keeps it to a few tens of milliseconds.
    std::int64_t maxSamplesRead = 8 * 384000 * 2;

    // What may come before the audio, far beyond what real files hold; each costs little to
    // walk, so a file just within them still opens quickly. WAV and AIFF: chunks walked before
    // the format and data chunks are both found. Ogg: bytes of the file before the first page
    // that completes an audio packet (header pages, pictures in comments, other streams' pages).
    std::int64_t maxChunksBeforeAudio = 16384;
    std::int64_t maxOggBytesBeforeAudio = 4 * 1024 * 1024;
};

struct FileStart
{
    Outcome outcome = Outcome::notAudioFile;
    std::vector<float> mono; // the frames read, all channels averaged
    double sampleRate = 0.0;
    int numChannels = 0;
    const char* formatName = ""; // "WAV", "AIFF", "FLAC", "Ogg" or "MP3", by the extension
};

// Reads at most limits.maxSeconds from the start of an audio file and averages its channels:
// WAV (.wav, .bwf: RIFF, RF64, 8 to 32-bit integer and 32 or 64-bit float samples), AIFF (.aif,
// .aiff, AIFC included), FLAC (.flac), Ogg Vorbis and Opus (.ogg, .opus) and MP3 (.mp3). The
// extension picks the format; the file must be of it. Only a regular file is opened. Integer
// samples become floats in -1..+1 (a full-scale negative sample is exactly -1).
//
// Whatever the bytes, the read ends within a time set by the part of the file that is used,
// not by what follows it, and touches no memory beyond its own. A file that is cut short
// within the part used, whose container or frames fail their checks, or whose decoder reports
// an error, is `damaged`; what follows the part used is not read.
FileStart readFileStart (const std::string& path, const Limits& limits);

} // namespace kelm::audiofile
