// The audio-file fuzz target's mutations: libFuzzer's own, then the Ogg page checksums and FLAC
// frame checksums made right again, so that changed pages and frames get past those checks into
// the decoders instead of being refused at the first page or frame. A share of the mutants keeps
// its checksums as they are, so that the refusals stay covered too. The first byte picks the
// extension (see AudioFileFuzz.cpp) and is mostly left alone.

#include "MadeAudioFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

extern "C" std::size_t LLVMFuzzerMutate (std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace
{

using kelm::madefiles::Bytes;
using kelm::madefiles::ByteSpan;

// A FLAC frame header's fixed fields hold none of their reserved values: a sync code inside
// compressed audio, which could pass for a frame, mostly does not.
bool looksLikeFlacFrame (const Bytes& b, std::size_t p, std::size_t end)
{
    if (p + 8 > end || ! kelm::madefiles::isFlacSync (b, p))
        return false;

    const unsigned blockCode = b[p + 2] >> 4, rateCode = b[p + 2] & 15;
    const unsigned channels = b[p + 3] >> 4, bitsCode = (b[p + 3] >> 1) & 7;
    return blockCode != 0 && rateCode != 15 && channels <= 10 && bitsCode != 3 && (b[p + 3] & 1) == 0;
}

// Ogg pages wherever a capture pattern starts a whole page, each followed on from its end: the
// pages a reader walking the file finds, and pages after a change that broke that walk.
std::vector<ByteSpan> oggPagesAnywhere (const Bytes& b)
{
    std::vector<ByteSpan> pages;

    for (std::size_t p = 0; p + 4 <= b.size();)
    {
        const auto* found = static_cast<const unsigned char*> (::memmem (&b[p], b.size() - p, "OggS", 4));

        if (found == nullptr)
            break;

        p = static_cast<std::size_t> (found - b.data());

        if (const auto end = kelm::madefiles::oggPageEnd (b, p); end != 0)
        {
            pages.push_back ({ p, end });
            p = end;
        }
        else
        {
            ++p;
        }
    }

    return pages;
}

// FLAC frames in an Ogg page: packets that start and end in the page, one frame each.
void resealFlacPackets (Bytes& b, ByteSpan page)
{
    const std::size_t segments = b[page.start + 26];
    const bool continued = (b[page.start + 5] & 1) != 0;
    std::size_t packetStart = page.start + 27 + segments;
    std::size_t at = packetStart;
    bool first = true;

    for (std::size_t i = 0; i < segments; ++i)
    {
        const std::size_t lacing = b[page.start + 27 + i];
        at += lacing;

        if (lacing == 255)
            continue;

        if (! (first && continued) && looksLikeFlacFrame (b, packetStart, at))
            kelm::madefiles::resealFlacFrame (b, { packetStart, at });

        packetStart = at;
        first = false;
    }
}

// Native FLAC: a frame runs from a frame header to the next one or the end of the file.
void resealFlacFrames (Bytes& b)
{
    std::vector<std::size_t> starts;

    for (auto p = kelm::madefiles::firstFlacFrame (b); p + 8 <= b.size(); ++p)
        if (looksLikeFlacFrame (b, p, b.size()))
            starts.push_back (p);

    for (std::size_t i = 0; i < starts.size(); ++i)
        kelm::madefiles::resealFlacFrame (b, { starts[i], i + 1 < starts.size() ? starts[i + 1] : b.size() });
}

void resealChecksums (Bytes& b)
{
    if (b.size() >= 4 && std::memcmp (b.data(), "fLaC", 4) == 0)
    {
        resealFlacFrames (b);
        return;
    }

    for (const auto page : oggPagesAnywhere (b))
    {
        resealFlacPackets (b, page);
        kelm::madefiles::sealOggPage (b, page);
    }
}

// The file's bytes (after the extension byte) with their checksums made right, written back.
void resealInPlace (std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;

    Bytes file (data + 1, data + size);
    resealChecksums (file);
    std::memcpy (data + 1, file.data(), file.size());
}

} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator (std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int seed)
{
    std::minstd_rand random (seed);

    // Now and then the extension byte changes too, and now and then the checksums stay wrong.
    if (size < 2 || maxSize < 2 || random() % 16 == 0)
        size = LLVMFuzzerMutate (data, size, maxSize);
    else
        size = 1 + LLVMFuzzerMutate (data + 1, size - 1, maxSize - 1);

    if (random() % 8 != 0)
        resealInPlace (data, size);

    return size;
}

// Two inputs crossed with the first one's extension: for Ogg, whole pages of the first then
// pages of the second (another stream's pages, or a stream's pages out of order, as a muxed or
// spliced file holds them); otherwise the start of the first and the end of the second.
extern "C" std::size_t LLVMFuzzerCustomCrossOver (const std::uint8_t* data1, std::size_t size1, const std::uint8_t* data2,
                                                 std::size_t size2, std::uint8_t* out, std::size_t maxOutSize, unsigned int seed)
{
    if (size1 < 2 || size2 < 2 || maxOutSize < 2)
        return 0;

    std::minstd_rand random (seed);
    const Bytes a (data1 + 1, data1 + size1), b (data2 + 1, data2 + size2);
    const auto pagesA = oggPagesAnywhere (a), pagesB = oggPagesAnywhere (b);
    Bytes crossed;

    if (! pagesA.empty() && ! pagesB.empty())
    {
        const auto keepA = pagesA[random() % pagesA.size()].end;
        const auto fromB = pagesB[random() % pagesB.size()].start;
        crossed.assign (a.begin(), a.begin() + static_cast<std::ptrdiff_t> (keepA));
        crossed.insert (crossed.end(), b.begin() + static_cast<std::ptrdiff_t> (fromB), b.end());

        // Sometimes the rest of the first follows, so that the second's pages sit inside it.
        if (random() % 2 == 0)
            crossed.insert (crossed.end(), a.begin() + static_cast<std::ptrdiff_t> (keepA), a.end());
    }
    else
    {
        const auto keepA = random() % (a.size() + 1), fromB = random() % (b.size() + 1);
        crossed.assign (a.begin(), a.begin() + static_cast<std::ptrdiff_t> (keepA));
        crossed.insert (crossed.end(), b.begin() + static_cast<std::ptrdiff_t> (fromB), b.end());
    }

    crossed.resize (std::min (crossed.size(), maxOutSize - 1));
    resealChecksums (crossed);
    out[0] = data1[0];

    if (! crossed.empty())
        std::memcpy (out + 1, crossed.data(), crossed.size());

    return crossed.size() + 1;
}
