/*
 * Reads one Ogg page whole and checks it, and renumbers a page in place; both keep `bytes` exactly
 * as the page is stored, checksum field included.
 */
#include "OggPages.h"

#include <cstring>

namespace kelm::audiofile
{

bool readOggPage (const FileBytes& file, std::int64_t position, OggPage& page)
{
    constexpr std::size_t headerSize = 27;
    // Room for the header and the largest segment table (255 lacing values), so the table is read
    // without growing the buffer.
    page.bytes.resize (headerSize + 255);
    unsigned char* h = page.bytes.data();

    if (! file.readAt (position, h, headerSize) || std::memcmp (h, "OggS", 4) != 0 || h[4] != 0)
        return false;

    const std::size_t segments = h[26];

    if (! file.readAt (position + static_cast<std::int64_t> (headerSize), h + headerSize, segments))
        return false;

    std::size_t bodySize = 0;

    for (std::size_t i = 0; i < segments; ++i)
        bodySize += h[headerSize + i];

    // E.g. lacing values 255, 255, 10: the body is 520 bytes long and starts at byte 30.
    page.bodyAt = headerSize + segments;
    page.bytes.resize (page.bodyAt + bodySize);
    // The resize may move the buffer, so the pointer is taken again.
    h = page.bytes.data();

    if (! file.readAt (position + static_cast<std::int64_t> (page.bodyAt), h + page.bodyAt, bodySize))
        return false;

    // The checksum is taken with its field zeroed; the stored value is written back so that
    // `bytes` stays the page as stored.
    const auto stored = le32 (h + 22);
    std::memset (h + 22, 0, 4);
    const auto crc = oggCrc (h, page.bytes.size());

    for (int i = 0; i < 4; ++i)
        h[22 + i] = static_cast<unsigned char> (stored >> (8 * i));

    return crc == stored;
}

void setOggSequence (OggPage& page, std::uint32_t sequence)
{
    for (int i = 0; i < 4; ++i)
        page.bytes[18 + static_cast<std::size_t> (i)] = static_cast<unsigned char> (sequence >> (8 * i));

    setOggCrc (page);
}

} // namespace kelm::audiofile
