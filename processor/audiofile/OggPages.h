#pragma once

#include "FileBytes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelm::audiofile
{

// The Ogg page checksum of n bytes (CRC-32, polynomial 0x04c11db7, not reflected, from zero);
// a page's own checksum is taken over the page with its checksum field zeroed. Eight bytes at a
// time through eight tables, each the one before it advanced by a byte: the reader checks every
// page it walks. Inline so that the tests that make pages share it without linking the reader.
inline std::uint32_t oggCrc (const unsigned char* data, std::size_t n)
{
    static const auto tables = [] {
        std::array<std::array<std::uint32_t, 256>, 8> t {};

        for (std::uint32_t i = 0; i < 256; ++i)
        {
            std::uint32_t r = i << 24;

            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;

            t[0][i] = r;
        }

        for (std::size_t k = 1; k < 8; ++k)
            for (std::size_t i = 0; i < 256; ++i)
                t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];

        return t;
    }();

    std::uint32_t crc = 0;
    std::size_t i = 0;

    for (; i + 8 <= n; i += 8)
    {
        const auto* p = data + i;
        crc ^= std::uint32_t (p[0]) << 24 | std::uint32_t (p[1]) << 16 | std::uint32_t (p[2]) << 8 | p[3];
        crc = tables[7][crc >> 24] ^ tables[6][(crc >> 16) & 0xff] ^ tables[5][(crc >> 8) & 0xff] ^ tables[4][crc & 0xff]
            ^ tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^ tables[0][p[7]];
    }

    for (; i < n; ++i)
        crc = (crc << 8) ^ tables[0][((crc >> 24) ^ data[i]) & 0xff];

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
    bool continues() const { return (bytes[5] & 0x01) != 0; }   // its first segment continues a packet
    bool beginsStream() const { return (bytes[5] & 0x02) != 0; }
    bool endsStream() const { return (bytes[5] & 0x04) != 0; }
    std::size_t segments() const { return bytes[26]; }
    unsigned lacing (std::size_t i) const { return bytes[27 + i]; }
    const unsigned char* body() const { return bytes.data() + bodyAt; }
    std::size_t bodySize() const { return bytes.size() - bodyAt; }
};

// Reads the page at position: it must be whole, with the capture pattern, version 0 and its
// checksum.
bool readOggPage (const FileBytes& file, std::int64_t position, OggPage& page);

// Recomputes the checksum of a page whose bytes were changed.
inline void setOggCrc (OggPage& page)
{
    auto* h = page.bytes.data();
    std::memset (h + 22, 0, 4);
    const auto crc = oggCrc (h, page.bytes.size());

    for (int i = 0; i < 4; ++i)
        h[22 + i] = static_cast<unsigned char> (crc >> (8 * i));
}

// Sets a page's sequence number and recomputes its checksum.
void setOggSequence (OggPage& page, std::uint32_t sequence);

// Lays packets of one stream into pages, each as full as it may be, numbered on from `sequence`
// with the given granule position where a packet ends on them (-1 on the others), and with
// their checksums. Inline, as oggCrc, for the tests that make files.
inline std::vector<OggPage> oggPagesHolding (const std::vector<std::vector<unsigned char>>& packets, std::uint32_t serial,
                                             std::uint32_t sequence, std::int64_t granule)
{
    std::vector<unsigned char> lacing, body;

    for (const auto& packet : packets)
    {
        lacing.insert (lacing.end(), packet.size() / 255, 255);
        lacing.push_back (static_cast<unsigned char> (packet.size() % 255));
        body.insert (body.end(), packet.begin(), packet.end());
    }

    std::vector<OggPage> pages;
    std::size_t taken = 0;

    for (std::size_t at = 0; at < lacing.size(); at += 255)
    {
        const auto n = std::min<std::size_t> (255, lacing.size() - at);
        std::size_t bodySize = 0;
        bool packetEnds = false;

        for (std::size_t i = at; i < at + n; ++i)
        {
            bodySize += lacing[i];
            packetEnds = packetEnds || lacing[i] < 255;
        }

        const bool continued = at > 0 && lacing[at - 1] == 255;
        const auto pageGranule = static_cast<std::uint64_t> (packetEnds ? granule : -1);

        OggPage page;
        page.bytes = { 'O', 'g', 'g', 'S', 0, static_cast<unsigned char> (continued ? 1 : 0) };

        for (int i = 0; i < 8; ++i)
            page.bytes.push_back (static_cast<unsigned char> (pageGranule >> (8 * i)));

        for (const auto field : { serial, sequence++, 0u })
            for (int i = 0; i < 4; ++i)
                page.bytes.push_back (static_cast<unsigned char> (field >> (8 * i)));

        page.bytes.push_back (static_cast<unsigned char> (n));
        page.bytes.insert (page.bytes.end(), lacing.begin() + static_cast<std::ptrdiff_t> (at), lacing.begin() + static_cast<std::ptrdiff_t> (at + n));
        page.bodyAt = page.bytes.size();
        page.bytes.insert (page.bytes.end(), body.begin() + static_cast<std::ptrdiff_t> (taken),
                           body.begin() + static_cast<std::ptrdiff_t> (taken + bodySize));
        taken += bodySize;
        setOggCrc (page);
        pages.push_back (std::move (page));
    }

    return pages;
}

} // namespace kelm::audiofile
