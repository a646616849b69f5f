#pragma once

#include <cstddef>
#include <cstdint>

namespace kelm::audiofile
{

// Reads bytes of an open regular file at given positions, without moving a shared file offset.
// It may stand for a part of the file (a chunk that holds a stream): position 0 is then the
// part's first byte, and nothing outside it is read.
class FileBytes
{
public:
    FileBytes (int fd, std::int64_t size) : fd (fd), fileSize (size) {}

    // length bytes of this one from position, clipped to it.
    FileBytes part (std::int64_t position, std::int64_t length) const;

    std::int64_t size() const { return fileSize; }

    // Reads up to n bytes at pos; returns how many were read (fewer at the end or on an error).
    std::size_t readSome (std::int64_t pos, void* dest, std::size_t n) const;

    // Reads exactly n bytes at pos, or returns false.
    bool readAt (std::int64_t pos, void* dest, std::size_t n) const { return readSome (pos, dest, n) == n; }

private:
    int fd;
    std::int64_t fileSize;
    std::int64_t offset = 0; // where position 0 lies in the file
};

// Little- and big-endian fields of a byte buffer.
inline std::uint32_t le32 (const unsigned char* p)
{
    return std::uint32_t (p[0]) | std::uint32_t (p[1]) << 8 | std::uint32_t (p[2]) << 16 | std::uint32_t (p[3]) << 24;
}

inline std::uint64_t le64 (const unsigned char* p)
{
    return std::uint64_t (le32 (p)) | std::uint64_t (le32 (p + 4)) << 32;
}

inline std::uint32_t be32 (const unsigned char* p)
{
    return std::uint32_t (p[3]) | std::uint32_t (p[2]) << 8 | std::uint32_t (p[1]) << 16 | std::uint32_t (p[0]) << 24;
}

} // namespace kelm::audiofile
