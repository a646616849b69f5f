#include "MpegFrames.h"

#include <cstring>
#include <vector>

namespace kelm::audiofile
{

namespace
{

struct FrameHeader
{
    int version = 0;  // 1 (MPEG-1), 2 (MPEG-2) or 25 (MPEG-2.5)
    int layer = 0;    // 1, 2 or 3
    int rate = 0;
    int bitrate = 0;  // kbit/s; 0 for free format
    int samples = 0;  // per channel
    std::int64_t bytes = 0;

    bool sameStream (const FrameHeader& o) const { return version == o.version && layer == o.layer && rate == o.rate; }
};

bool parseHeader (const unsigned char* p, FrameHeader& h)
{
    if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0)
        return false;

    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;

    if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;

    static const int bitrates[5][15] = {
        { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 }, // MPEG-1 layer I
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },    // MPEG-1 layer II
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },     // MPEG-1 layer III
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },    // MPEG-2/2.5 layer I
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },         // MPEG-2/2.5 layers II, III
    };
    static const int rates[3] = { 44100, 48000, 32000 };

    h.version = versionBits == 3 ? 1 : (versionBits == 2 ? 2 : 25);
    h.layer = 4 - layerBits;
    h.rate = rates[rateIndex] / (h.version == 1 ? 1 : (h.version == 2 ? 2 : 4));
    h.bitrate = bitrates[h.version == 1 ? h.layer - 1 : (h.layer == 1 ? 3 : 4)][bitrateIndex];

    const std::int64_t bitsPerSecond = std::int64_t (h.bitrate) * 1000;

    if (h.layer == 1)
    {
        h.samples = 384;
        h.bytes = (12 * bitsPerSecond / h.rate + padding) * 4;
    }
    else
    {
        const bool halfFrames = h.layer == 3 && h.version != 1;
        h.samples = halfFrames ? 576 : 1152;
        h.bytes = (halfFrames ? 72 : 144) * bitsPerSecond / h.rate + padding;
    }

    return true;
}

bool readHeader (const FileBytes& file, std::int64_t position, FrameHeader& h)
{
    unsigned char p[4];
    return file.readAt (position, p, 4) && parseHeader (p, h);
}

bool isTagAt (const FileBytes& file, std::int64_t position)
{
    unsigned char p[8] = {};
    const auto n = file.readSome (position, p, sizeof (p));
    return (n >= 3 && std::memcmp (p, "TAG", 3) == 0) || (n == 8 && std::memcmp (p, "APETAGEX", 8) == 0);
}

// The position behind the ID3v2 tags at the start of the file.
std::int64_t skipId3v2 (const FileBytes& file)
{
    std::int64_t position = 0;
    unsigned char p[10];

    while (file.readAt (position, p, sizeof (p)) && std::memcmp (p, "ID3", 3) == 0)
    {
        const std::int64_t size = std::int64_t (p[6] & 0x7f) << 21 | std::int64_t (p[7] & 0x7f) << 14
                                | std::int64_t (p[8] & 0x7f) << 7 | std::int64_t (p[9] & 0x7f);
        position += 10 + size + ((p[5] & 0x10) != 0 ? 10 : 0);
    }

    return position;
}

// The frame count that a layer III information frame at `position` holds, or -1.
std::int64_t informationFrameCount (const FileBytes& file, std::int64_t position, const FrameHeader& h)
{
    if (h.layer != 3)
        return -1;

    unsigned char p[4 + 32 + 12];

    if (! file.readAt (position, p, sizeof (p)))
        return -1;

    const bool mono = (p[3] >> 6) == 3;
    const int sideInfo = h.version == 1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const auto* tag = p + 4 + sideInfo;

    if ((std::memcmp (tag, "Xing", 4) != 0 && std::memcmp (tag, "Info", 4) != 0) || (be32 (tag + 4) & 1) == 0)
        return -1;

    return be32 (tag + 8);
}

} // namespace

bool mpegFramesChain (const FileBytes& file, std::int64_t samples, bool toStreamEnd)
{
    constexpr std::int64_t searchBytes = 64 * 1024;
    const auto start = skipId3v2 (file);

    // The first frame: a valid header whose successor, if the file goes on, is one too.
    FrameHeader first;
    std::int64_t position = -1;
    std::vector<unsigned char> window (static_cast<std::size_t> (searchBytes) + 3);
    const auto windowBytes = static_cast<std::int64_t> (file.readSome (start, window.data(), window.size()));

    for (std::int64_t i = 0; i + 4 <= windowBytes; ++i)
    {
        FrameHeader next;
        const auto p = start + i;

        if (parseHeader (window.data() + i, first)
            && (first.bitrate == 0 || p + first.bytes >= file.size()
                || (readHeader (file, p + first.bytes, next) && next.sameStream (first))))
        {
            position = p;
            break;
        }
    }

    if (position < 0)
        return false;

    // The frame count of an encoder's information frame (Xing or Info), which plays no sound
    // and is not counted; -1 without one.
    const auto streamFrames = informationFrameCount (file, position, first);

    if (streamFrames >= 0)
        position += first.bytes;

    std::int64_t covered = 0;

    for (std::int64_t frames = 0;; ++frames)
    {
        if (toStreamEnd ? frames == streamFrames : covered >= samples)
            return true;

        if (position == file.size() || isTagAt (file, position))
            return ! toStreamEnd || streamFrames < 0;

        FrameHeader h;

        if (! readHeader (file, position, h) || ! h.sameStream (first))
            return false;

        if (h.bitrate == 0)
            return true;

        if (position + h.bytes > file.size())
            return false;

        position += h.bytes;
        covered += h.samples;
    }
}

} // namespace kelm::audiofile
