#include "OggPages.h"

#include <array>
#include <cstring>
#include <vector>

namespace kelm::audiofile
{

namespace
{

// The Ogg checksum: CRC-32 with polynomial 0x04c11db7, not reflected, starting from zero.
const std::array<std::uint32_t, 256>& crcTable()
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

    return table;
}

} // namespace

std::uint32_t oggCrc (const unsigned char* data, std::size_t n)
{
    const auto& table = crcTable();
    std::uint32_t crc = 0;

    for (std::size_t i = 0; i < n; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];

    return crc;
}

bool oggPagesCover (const FileBytes& file, std::int64_t granule)
{
    constexpr std::size_t headerSize = 27;
    std::vector<unsigned char> page;
    std::int64_t position = 0;
    bool first = true;
    std::uint32_t serial = 0;

    for (;;)
    {
        page.resize (headerSize + 255);
        unsigned char* h = page.data();

        if (! file.readAt (position, h, headerSize) || std::memcmp (h, "OggS", 4) != 0 || h[4] != 0)
            return false;

        const std::size_t segments = h[26];

        if (! file.readAt (position + static_cast<std::int64_t> (headerSize), h + headerSize, segments))
            return false;

        std::size_t bodySize = 0;

        for (std::size_t i = 0; i < segments; ++i)
            bodySize += h[headerSize + i];

        const auto pageSize = headerSize + segments + bodySize;
        page.resize (pageSize);
        h = page.data();

        if (! file.readAt (position + static_cast<std::int64_t> (headerSize + segments), h + headerSize + segments, bodySize))
            return false;

        const auto storedCrc = le32 (h + 22);
        std::memset (h + 22, 0, 4);

        if (oggCrc (h, pageSize) != storedCrc)
            return false;

        const auto pageSerial = le32 (h + 14);

        if (first)
        {
            serial = pageSerial;
            first = false;
        }

        if (pageSerial == serial)
        {
            const auto pageGranule = static_cast<std::int64_t> (le64 (h + 6));
            const bool endOfStream = (h[5] & 0x04) != 0;

            if (endOfStream || (pageGranule >= granule && pageGranule != -1))
                return true;
        }

        position += static_cast<std::int64_t> (pageSize);
    }
}

} // namespace kelm::audiofile
