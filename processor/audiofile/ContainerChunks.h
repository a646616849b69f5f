#pragma once

#include "FileBytes.h"

namespace kelm::audiofile
{

// A size field that writers put in when they cannot go back to fill in the real size (a file
// written to a pipe): zero, or anything from about 2 GB up (0x7f000000 and the 0xffffffff
// family). An audio-data chunk or container with such a size runs to the end of the file.
constexpr std::uint32_t placeholderSizeFrom = 0x7f000000;

inline bool isPlaceholderSize (std::uint64_t size)
{
    return size == 0 || (size >= placeholderSizeFrom && size <= 0xffffffffu);
}

struct ChunkCheck
{
    // Every chunk lies within the file (the last one may lack its pad byte), or runs to the end
    // of the file with a placeholder size.
    bool sound = true;

    // Where a WAV file written to a pipe left its data chunk's size at zero: the position of
    // that field, which the decoder is to read as "to the end of the file"; -1 for none.
    std::int64_t unknownDataSizeAt = -1;
};

// Walks the chunks of a RIFF or RF64 WAVE file or a FORM AIFF/AIFC file. A chunk that claims
// more than the file holds is a file cut short or a damaged size field; other readers would
// take whatever follows as audio. Content of any other kind is left to the decoder.
ChunkCheck checkContainerChunks (const FileBytes& file);

} // namespace kelm::audiofile
