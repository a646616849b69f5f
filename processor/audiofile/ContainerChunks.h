#pragma once

#include "FileView.h"

namespace kelm::audiofile
{

// A size field that writers put in when they cannot go back to fill in the real size (a file
// written to a pipe): zero, or anything from about 2 GB up (0x7f000000 and the 0xffffffff
// family). An audio-data chunk with such a size runs to the end of the file.
constexpr std::uint32_t placeholderSizeFrom = 0x7f000000;

inline bool isPlaceholderSize (std::uint64_t size)
{
    return size == 0 || (size >= placeholderSizeFrom && size <= 0xffffffffu);
}

// The sample encoding that a format chunk names, as stored: a WAV chunk's format tag (and, for
// WAVE_FORMAT_EXTENSIBLE, 0xfffe, its sub-format GUID) or an AIFC chunk's compression type (an
// AIFF file's is "NONE"), and the sample width it gives (a WAV chunk's bits per sample, an AIFF
// COMM chunk's sample size). Not named when the chunk is too short to hold them: a WAV chunk of
// fewer than its 16 fixed bytes (40 with tag 0xfffe), an AIFF COMM chunk of fewer than its 18, an
// AIFC one of fewer than 22.
struct NamedEncoding
{
    enum class Container { riff, rf64, aiff };

    bool named = false;
    Container container = Container::riff;
    std::uint16_t tag = 0;
    unsigned char subFormat[16] {};
    char compression[4] {};
    int bits = 0;
};

// Where a chunk's body lies in the file: after its header, as many bytes as its size says.
struct ChunkBody
{
    std::int64_t position = 0;
    std::int64_t size = 0;
};

// Walks the chunks of a RIFF or RF64 WAVE file or a FORM AIFF/AIFC file until it has the
// chunks that the decoder needs: the format ("fmt " or COMM) and the audio data ("data" or
// SSND), in either order. Returns false when a chunk walked claims more than the file holds
// (a file cut short, or a damaged size field, where other readers would take whatever follows
// as audio), an RF64 file lacks its ds64 chunk or its sizes do not fit the file, more than
// maxChunks chunks come before the later of those two, or either is missing: the decoder never walks chunks
// of its own.
//
// On success `view` holds the file as the decoder is to see it: the container's header (with
// an RF64 file's ds64 chunk), an AIFC file's FVER chunk when it comes first, the format chunk
// and the data chunk, and nothing else; so that no chunk after the audio is read, however the
// file goes on. A data chunk whose size is a placeholder runs to the end of the file; a WAV data
// size of zero left by a writer to a pipe is shown as 0xffffffff, which the decoder reads as
// "to the end of the file".
// The container's own size field is not checked: writers to pipes leave it wrong. `encoding`
// is what the format chunk names; `data` the data chunk's body (a placeholder size, or an RF64
// file's in ds64, taken as above; an AIFF SSND chunk's body begins with its offset and block
// size).
bool viewContainerChunks (const FileBytes& file, std::int64_t maxChunks, FileView& view, NamedEncoding& encoding,
                          ChunkBody& data);

} // namespace kelm::audiofile
