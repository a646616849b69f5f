#include "MpegFrames.h"

#include "Id3Tags.h"

#include <cmath>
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
    int padding = 0;  // the padding slot's bytes: 0, or 1 (4 in layer I)
    bool mono = false; // one channel (the others: stereo, joint stereo, dual channel)
    std::int64_t bytes = 0; // without free format, the frame's length

    // What the decoder takes for one stream: a frame that differs in any of these ends its
    // decoding (libmpg123's "Frankenstein" check), and free format or not.
    bool sameStream (const FrameHeader& o) const
    {
        return version == o.version && layer == o.layer && rate == o.rate && mono == o.mono && (bitrate == 0) == (o.bitrate == 0);
    }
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
    h.padding = padding * (h.layer == 1 ? 4 : 1);
    h.mono = (p[3] >> 6) == 3;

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

// Frames of one stream, one after another.
struct FrameWalk
{
    const FileBytes& file;
    FrameHeader first;
    std::int64_t freeFormatBytes = 0;

    // The length of the frame at position, or 0 when no frame of the stream is there.
    std::int64_t frameAt (std::int64_t position, FrameHeader& h) const
    {
        if (! readHeader (file, position, h) || ! h.sameStream (first))
            return 0;

        return h.bitrate == 0 ? freeFormatBytes + h.padding : h.bytes;
    }

    // A frame at position followed by another, or by the end of the file.
    bool twoFramesAt (std::int64_t position) const
    {
        FrameHeader h, next;
        const auto bytes = frameAt (position, h);
        return bytes > 0 && (position + bytes == file.size() || frameAt (position + bytes, next) > 0);
    }
};

// The free-format frame length (less the padding slot) of the stream whose first frame is at
// position: the distance to the nearest header of the same stream that is followed by another
// at the same spacing. 0 when there is none within the longest free-format frame.
std::int64_t freeFormatLength (const FileBytes& file, std::int64_t position, const FrameHeader& first)
{
    constexpr std::int64_t longestFrame = 16 * 1024;
    std::vector<unsigned char> window (static_cast<std::size_t> (2 * longestFrame) + 8);
    const auto got = static_cast<std::int64_t> (file.readSome (position, window.data(), window.size()));
    const auto at = [&] (std::int64_t d, FrameHeader& h) { return d + 4 <= got && parseHeader (window.data() + d, h) && h.sameStream (first); };

    for (std::int64_t d = 4; d <= longestFrame && d + 4 <= got; ++d)
    {
        FrameHeader h, next;

        if (! at (d, h) || d - first.padding <= 0)
            continue;

        const auto after = d + (d - first.padding) + h.padding;

        if (position + after == file.size() || at (after, next))
            return d - first.padding;
    }

    return 0;
}

// Where the frame count of a layer III information frame at `position` lies, or -1.
std::int64_t informationCountAt (const FileBytes& file, std::int64_t position, const FrameHeader& h)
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

    return position + 4 + sideInfo + 8;
}

} // namespace

MpegStream findMpegStream (const FileBytes& file, double seconds)
{
    constexpr std::int64_t searchBytes = 64 * 1024;
    const auto start = skipId3v2Tags (file);
    MpegStream stream;

    if (start < 0)
        return stream;

    FrameHeader first;
    std::vector<unsigned char> window (static_cast<std::size_t> (searchBytes) + 3);
    const auto windowBytes = static_cast<std::int64_t> (file.readSome (start, window.data(), window.size()));

    // Free-format candidates each cost a search of the longest frame; junk that looks like
    // many of them is no stream.
    int freeFormatCandidates = 8;

    for (std::int64_t i = 0; i + 4 <= windowBytes && stream.firstFrame < 0; ++i)
    {
        if (! parseHeader (window.data() + i, first) || (first.bitrate == 0 && freeFormatCandidates-- <= 0))
            continue;

        const auto p = start + i;
        const auto freeBytes = first.bitrate == 0 ? freeFormatLength (file, p, first) : 0;

        if (first.bitrate == 0 && freeBytes == 0)
            continue;

        const FrameWalk walk { file, first, freeBytes };

        if (walk.twoFramesAt (p) || (first.bitrate != 0 && p + first.bytes >= file.size()))
        {
            stream.firstFrame = p;
            stream.freeFormatBytes = freeBytes;
            std::memcpy (stream.header, window.data() + i, 4);
        }
    }

    if (stream.firstFrame < 0)
        return stream;

    const FrameWalk walk { file, first, stream.freeFormatBytes };
    FrameHeader h;
    const auto countAt = informationCountAt (file, stream.firstFrame, first);
    unsigned char field[4];

    if (countAt < 0 || ! file.readAt (countAt, field, 4))
        return stream;

    const std::int64_t counted = be32 (field);
    stream.informationBytes = walk.frameAt (stream.firstFrame, h);
    stream.countedFrames = counted;

    // A count that covers the part used is taken as it is; a smaller one must be where the
    // stream ends. Past it, frames are counted up to a few beyond the part used: the decoder's
    // trimming at the end takes up to two frames' worth.
    const auto framesUsed = static_cast<std::int64_t> (std::ceil (first.rate * seconds / first.samples));

    if (counted >= framesUsed)
        return stream;

    auto position = stream.firstFrame + stream.informationBytes;
    std::int64_t frames = 0;

    for (; frames < framesUsed + 8; ++frames)
    {
        const auto bytes = walk.frameAt (position, h);

        if (bytes == 0 || position + bytes > file.size())
            break;

        position += bytes;
    }

    const bool streamEnds = position == file.size() || isTagAt (file, position);

    if (frames > counted && (frames == framesUsed + 8 || streamEnds))
    {
        stream.countedFrames = frames;
        stream.countAt = countAt;
    }

    return stream;
}

bool mpegFramesChain (const FileBytes& file, const MpegStream& stream, std::int64_t samples, bool toStreamEnd)
{
    FrameWalk walk { file, {}, stream.freeFormatBytes };

    if (stream.firstFrame < 0 || ! parseHeader (stream.header, walk.first))
        return false;

    auto position = stream.firstFrame + stream.informationBytes;
    std::int64_t covered = 0;

    for (std::int64_t frames = 0;; ++frames)
    {
        if (toStreamEnd ? frames == stream.countedFrames : covered >= samples)
            return true;

        if (position == file.size() || isTagAt (file, position))
            return ! toStreamEnd || stream.countedFrames < 0;

        FrameHeader h;
        const auto bytes = walk.frameAt (position, h);

        if (bytes == 0 || position + bytes > file.size())
            return false;

        position += bytes;
        covered += h.samples;
    }
}

void viewMpegStream (const MpegStream& stream, FileView& view)
{
    if (stream.countAt < 0)
    {
        view.addRest (stream.firstFrame);
        return;
    }

    const auto n = static_cast<std::uint32_t> (stream.countedFrames);
    view.addRange (stream.firstFrame, stream.countAt - stream.firstFrame);
    view.addBytes ({ static_cast<unsigned char> (n >> 24), static_cast<unsigned char> (n >> 16),
                     static_cast<unsigned char> (n >> 8), static_cast<unsigned char> (n) });
    view.addRest (stream.countAt + 4);
}

} // namespace kelm::audiofile
