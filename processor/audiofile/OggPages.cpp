#include "OggPages.h"

#include <cstring>

namespace kelm::audiofile
{

bool readOggPage (const FileBytes& file, std::int64_t position, OggPage& page)
{
    constexpr std::size_t headerSize = 27;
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

    page.bodyAt = headerSize + segments;
    page.bytes.resize (page.bodyAt + bodySize);
    h = page.bytes.data();

    if (! file.readAt (position + static_cast<std::int64_t> (page.bodyAt), h + page.bodyAt, bodySize))
        return false;

    const auto stored = le32 (h + 22);
    std::memset (h + 22, 0, 4);
    const auto crc = oggCrc (h, page.bytes.size());

    for (int i = 0; i < 4; ++i)
        h[22 + i] = static_cast<unsigned char> (stored >> (8 * i));

    return crc == stored;
}

void setOggCrc (OggPage& page)
{
    auto* h = page.bytes.data();
    std::memset (h + 22, 0, 4);
    const auto crc = oggCrc (h, page.bytes.size());

    for (int i = 0; i < 4; ++i)
        h[22 + i] = static_cast<unsigned char> (crc >> (8 * i));
}

std::int64_t oggPagesCover (const FileBytes& file, std::int64_t granule, std::int64_t maxBytesBefore)
{
    OggPage page;
    std::int64_t position = 0;
    bool first = true;
    std::uint32_t serial = 0;
    std::uint32_t sequence = 0;

    for (;;)
    {
        if (position >= maxBytesBefore || ! readOggPage (file, position, page))
            return -1;

        if (first || page.serial() == serial)
        {
            if (! first && page.sequence() != sequence + 1)
                return -1;

            first = false;
            serial = page.serial();
            sequence = page.sequence();
            const auto pageGranule = page.granule();

            if (page.endsStream() || (pageGranule >= granule && pageGranule != -1))
                return position + static_cast<std::int64_t> (page.bytes.size());
        }

        position += static_cast<std::int64_t> (page.bytes.size());
    }
}

} // namespace kelm::audiofile
