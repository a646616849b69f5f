#pragma once

#include "FileBytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelm::audiofile
{

// The Ogg page checksum of n bytes (CRC-32, polynomial 0x04c11db7, not reflected, from zero);
// a page's own checksum is taken over the page with its checksum field zeroed. Inline so that
// the tests that make pages share it without linking the reader.
inline std::uint32_t oggCrc (const unsigned char* data, std::size_t n)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t {};

        for (std::uint32_t i = 0; i < 256; ++i)
        {
            std::uint32_t r = i << 24;

            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;

            t[i] = r;
        }

        return t;
    }();

    std::uint32_t crc = 0;

    for (std::size_t i = 0; i < n; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];

    return crc;
}

// One Ogg page as stored: header, lacing values and body.
struct OggPage
{
    std::vector<unsigned char> bytes;
    std::size_t bodyAt = 0; // where the body starts in `bytes`

    std::uint32_t serial() const { return le32 (bytes.data() + 14); }
    std::uint32_t sequence() const { return le32 (bytes.data() + 18); }
    std::int64_t granule() const { return static_cast<std::int64_t> (le64 (bytes.data() + 6)); }
    bool endsStream() const { return (bytes[5] & 0x04) != 0; }
    const unsigned char* body() const { return bytes.data() + bodyAt; }
    std::size_t bodySize() const { return bytes.size() - bodyAt; }
};

// Reads the page at position: it must be whole, with the capture pattern, version 0 and its
// checksum.
bool readOggPage (const FileBytes& file, std::int64_t position, OggPage& page);

// Recomputes the checksum of a page whose bytes were changed.
void setOggCrc (OggPage& page);

// Walks the Ogg pages from the start of the file, checking each page as readOggPage does and,
// for the first logical stream (the first page's), that its page sequence numbers follow one
// another, until that stream has ended (its end-of-stream page) or its granule position has
// reached `granule`. Pages of other streams are checked and passed over. Returns the position
// just past the page that ended the walk, or -1 when a page is damaged or missing, when the file
// or its run of pages ends before either (a file cut short, whose decoder would only report that
// it ran out of pages), or when a page starts at or past maxBytesBefore before the walk is done.
// What follows the pages used is never read. Not checked: the packets inside the pages.
std::int64_t oggPagesCover (const FileBytes& file, std::int64_t granule, std::int64_t maxBytesBefore);

} // namespace kelm::audiofile
