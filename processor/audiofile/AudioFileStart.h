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
    // walk, so a file just within them still opens quickly. WAV and AIFF: chunks before the
    // later of the format and data chunks (the earlier one counted). Ogg: bytes from the file's
    // first page (behind any ID3v2 tags) to the audio stream's first page that completes an
    // audio packet (header pages, pictures in comments, other streams' pages), and after it,
    // bytes of other streams' pages between two of its pages. Exactly as many are accepted.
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
// WAV (.wav, .bwf: RIFF, RF64; 8 to 32-bit integer, 32 or 64-bit float, A-law, mu-law, IMA and
// MS ADPCM and GSM 6.10 samples, and in RIFF MP3, read as an .mp3 file's stream from the data
// chunk alone, at the stream's rate and channels), AIFF (.aif, .aiff, .aifc: AIFC included),
// FLAC (.flac), Ogg Vorbis, Opus and FLAC (.ogg, .oga, .opus) and MP3 (.mp3). The extension
// picks the format; the file must be of it. Only a regular file is opened. Integer samples
// become floats in -1..+1 (a full-scale negative sample is exactly -1). Opus decodes at 48 kHz
// whatever its header's informational input rate says.
//
// Whatever the bytes, the read ends within a time set by the part of the file that is used and
// the budgets in `limits` for what comes before it, not by what follows it, and touches no
// memory beyond its own. The decoder is shown only what was checked, so it never walks chunks or
// guesses a format of its own: a WAV or AIFF file's header, format and data chunks (a file
// lacking either is `damaged`); an MP3 stream from its first frame (none found: `notItsFormat`;
// in a WAV file's data chunk, `damaged`); of Ogg, the pages that hold the part used of its
// first Vorbis, Opus or FLAC stream, other streams (a Skeleton, a video) passed over, and its
// comment header shown empty (no such stream: `unsupported`; see viewOggAudio); for FLAC no
// more than the frames of the part used can take. A WAV or AIFF file whose format chunk names a
// sample encoding that is not read is `unsupported`, whatever the decoder reports. Refused as
// `damaged`: a file cut short within the part used; a chunk before the audio that claims more
// than the file holds; an Ogg page that fails its checksum or is missing (sequence numbers that
// skip), or a Vorbis packet there that libvorbis would refuse; an MP3 frame that is not where
// the one before it ends; more chunks or Ogg bytes before the audio, or Ogg bytes of other
// streams amid it, than the budgets allow; any error the decoder reports on a read. Not read,
// so not checked: whatever follows the audio, and what the ID3v2 tags in front of an MP3, FLAC
// or Ogg file hold (only their headers are walked, at most 16 tags). FLAC, native or in Ogg,
// goes to libFLAC, which also refuses a frame that fails its checksum, a frame missing or
// repeated, and frames unlike the stream's header.
FileStart readFileStart (const std::string& path, const Limits& limits);

// The file-name extensions readFileStart reads, lower case and without the dot; it matches a
// name's extension in any letter case. Any other extension is `notAudioFile`.
std::vector<std::string> readExtensions();

} // namespace kelm::audiofile
