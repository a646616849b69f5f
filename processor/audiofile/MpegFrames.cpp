#include "MpegFrames.h"

#include "Id3Tags.h"

#include <algorithm>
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

// Frames of one stream, one after another.
struct FrameWalk
{
    const FileBytes& file;
    FrameHeader first;
    std::int64_t freeFormatBytes = 0;

    // The length of a frame of the stream with header h, or 0 when h is of another stream.
    std::int64_t lengthOf (const FrameHeader& h) const
    {
        if (! h.sameStream (first))
            return 0;

        return h.bitrate == 0 ? freeFormatBytes + h.padding : h.bytes;
    }

    // The length of the frame at position, or 0 when no frame of the stream is there.
    std::int64_t frameAt (std::int64_t position, FrameHeader& h) const
    {
        return readHeader (file, position, h) ? lengthOf (h) : 0;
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

// The side information's length in a layer III frame: what an information frame's tag follows.
int sideInformationBytes (const FrameHeader& h)
{
    return h.version == 1 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
}

// What the layer III frame at `position`, `bytes` long, says as an information frame: the frames
// its encoder counted, and where a Xing or Info frame keeps that count. Such a frame carries its
// tag after the side information; a VBRI frame (Fraunhofer's) 32 bytes after the header whatever
// the channels, with its version (1), delay, quality, byte count and frame count, as ffmpeg reads
// it. Neither plays sound.
struct InformationFrame
{
    bool found = false;
    bool vbri = false;
    std::int64_t count = 0;
    std::int64_t countAt = -1; // Xing and Info only
};

InformationFrame informationFrameAt (const FileBytes& file, std::int64_t position, const FrameHeader& h, std::int64_t bytes)
{
    InformationFrame info;
    unsigned char p[4 + 32 + 18] = {};
    const auto got = std::min<std::int64_t> (bytes, static_cast<std::int64_t> (file.readSome (position, p, sizeof (p))));
    const auto tagAt = 4 + sideInformationBytes (h);
    const auto* tag = p + tagAt;

    if (h.layer != 3)
        return info;

    if (got >= tagAt + 12 && (std::memcmp (tag, "Xing", 4) == 0 || std::memcmp (tag, "Info", 4) == 0) && (be32 (tag + 4) & 1) != 0)
    {
        info.found = true;
        info.count = be32 (tag + 8);
        info.countAt = position + tagAt + 8;
    }
    else if (got == std::int64_t (sizeof (p)) && std::memcmp (p + 36, "VBRI", 4) == 0 && p[40] == 0 && p[41] == 1)
    {
        info.found = info.vbri = true;
        info.count = be32 (p + 36 + 14);
    }

    return info;
}

// Whether the stream, whose frames stop being one after another at `position`, ends there: the
// bytes there are not a frame header (of this stream, cut short, or of another) and the stream
// does not go on within 64 KiB behind them (behind any ID3v2 tags there) with a frame followed by
// another or by the file's end. A tag, padding or a stray byte ends it; junk between frames does
// not. Reads at most those 64 KiB and the tags' headers.
bool streamEndsAt (const FrameWalk& walk, std::int64_t position)
{
    constexpr std::int64_t searchBytes = 64 * 1024;
    const auto& file = walk.file;
    FrameHeader h;

    if (position == file.size())
        return true;

    if (readHeader (file, position, h))
        return false;

    const auto tags = skipId3v2Tags (file.part (position, file.size() - position));
    const auto from = position + std::max<std::int64_t> (tags, 1);
    std::vector<unsigned char> window (static_cast<std::size_t> (searchBytes) + 3);
    const auto got = static_cast<std::int64_t> (file.readSome (from, window.data(), window.size()));

    // A frame followed by another or by the file's end, the second header read from the window
    // where it lies there.
    for (std::int64_t i = 0; i + 4 <= got; ++i)
    {
        const auto bytes = parseHeader (window.data() + i, h) ? walk.lengthOf (h) : 0;
        const auto next = i + bytes;
        FrameHeader n;

        if (bytes > 0 && (from + next == file.size() || (next + 4 <= got ? parseHeader (window.data() + next, n) && walk.lengthOf (n) > 0
                                                                            : walk.frameAt (from + next, n) > 0)))
            return false;
    }

    return true;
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
    const auto firstBytes = walk.frameAt (stream.firstFrame, h);
    const auto information = informationFrameAt (file, stream.firstFrame, first, firstBytes);
    stream.end = file.size();

    if (information.found)
    {
        stream.informationBytes = firstBytes;
        stream.countedFrames = information.count;
        stream.vbri = information.vbri;
    }

    // The frames that hold the part used and a few more (the decoder's trimming at the end takes
    // up to two frames' worth), and whether the stream ends within them.
    const auto framesUsed = static_cast<std::int64_t> (std::ceil (first.rate * seconds / first.samples));
    auto position = stream.firstFrame + stream.informationBytes;
    std::int64_t frames = 0;

    for (; frames < framesUsed + 8; ++frames)
    {
        const auto bytes = walk.frameAt (position, h);

        if (bytes == 0 || position + bytes > file.size())
            break;

        position += bytes;
    }

    const bool ends = frames < framesUsed + 8 && streamEndsAt (walk, position);

    if (ends)
        stream.end = position;

    // A count that covers the part used is taken as it is; so is one that the stream's end
    // matches, or misses by one (an information frame that counts itself). One smaller than the
    // frames that follow is shown as what the stream holds: its frames to its end or, when it goes
    // on past the frames walked or into damage, as many as the walk takes at most, so that the
    // decoder reads on to the part used or the damage (which the chain then refuses).
    if (information.found && information.count < framesUsed && frames > information.count)
    {
        stream.countedFrames = ends ? frames : framesUsed + 8;
        stream.countAt = information.countAt;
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

        // The stream's end, before the samples read or the frames counted: the information frame
        // may count itself too.
        if (position == stream.end)
            return toStreamEnd && (stream.countedFrames < 0 || frames == stream.countedFrames - 1);

        FrameHeader h;
        const auto bytes = walk.frameAt (position, h);

        if (bytes == 0 || position + bytes > stream.end)
            return false;

        position += bytes;
        covered += h.samples;
    }
}

namespace
{

// The Xing frame that stands for a VBRI frame: its header (without a CRC), silent side
// information, and the frame count, as long as the VBRI frame.
std::vector<unsigned char> xingFrameFor (const MpegStream& stream)
{
    FrameHeader h;
    std::vector<unsigned char> frame (static_cast<std::size_t> (stream.informationBytes), 0);

    if (! parseHeader (stream.header, h) || frame.size() < 4 + 32 + 12)
        return {};

    std::memcpy (frame.data(), stream.header, 4);
    frame[1] |= 1; // no CRC after the header

    const auto n = static_cast<std::uint32_t> (stream.countedFrames);
    const unsigned char tag[] = { 'X', 'i', 'n', 'g', 0, 0, 0, 1, static_cast<unsigned char> (n >> 24), static_cast<unsigned char> (n >> 16),
                                  static_cast<unsigned char> (n >> 8), static_cast<unsigned char> (n) };
    std::memcpy (frame.data() + 4 + sideInformationBytes (h), tag, sizeof (tag));
    return frame;
}

} // namespace

void viewMpegStream (const MpegStream& stream, FileView& view)
{
    const auto audio = stream.firstFrame + stream.informationBytes;

    if (stream.vbri)
    {
        view.addBytes (xingFrameFor (stream));
        view.addRange (audio, stream.end - audio);
        return;
    }

    if (stream.countAt < 0)
    {
        view.addRange (stream.firstFrame, stream.end - stream.firstFrame);
        return;
    }

    const auto n = static_cast<std::uint32_t> (stream.countedFrames);
    view.addRange (stream.firstFrame, stream.countAt - stream.firstFrame);
    view.addBytes ({ static_cast<unsigned char> (n >> 24), static_cast<unsigned char> (n >> 16),
                     static_cast<unsigned char> (n >> 8), static_cast<unsigned char> (n) });
    view.addRange (stream.countAt + 4, stream.end - stream.countAt - 4);
}

} // namespace kelm::audiofile
