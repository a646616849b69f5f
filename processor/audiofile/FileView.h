#pragma once

#include "FileBytes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelm::audiofile
{

// The bytes a decoder is shown in place of a file: ranges of the file and bytes made here,
// one after another, read as one stream. It lets the decoder see only what has been checked
// (no chunks after the audio, no tags before it) and header fields set to what the stream
// holds.
class FileView
{
public:
    explicit FileView (const FileBytes& file) : file (&file) {}

    // Appends length bytes of the file from position (clipped to the file).
    void addRange (std::int64_t position, std::int64_t length);

    // Appends bytes of its own.
    void addBytes (std::vector<unsigned char> bytes);

    // The whole file from position on.
    void addRest (std::int64_t position) { addRange (position, file->size() - position); }

    std::int64_t size() const { return total; }

    // Reads up to n bytes at pos of the view; returns how many were read (fewer at its end or
    // on an error).
    std::size_t readSome (std::int64_t pos, void* dest, std::size_t n) const;

private:
    struct Piece
    {
        std::int64_t start = 0;        // where it begins in the view
        std::int64_t length = 0;
        std::int64_t filePosition = -1; // -1: the bytes are `bytes`
        std::vector<unsigned char> bytes;
    };

    const FileBytes* file;
    std::vector<Piece> pieces;
    std::int64_t total = 0;
};

} // namespace kelm::audiofile
