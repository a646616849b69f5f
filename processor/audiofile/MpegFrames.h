#pragma once

#include "FileBytes.h"
#include "FileView.h"

namespace kelm::audiofile
{

// Where an MPEG audio stream starts and what its encoder's information frame (Xing or Info,
// a layer III frame that plays no sound, whose frame count the decoder trusts for the length
// and the end of its gapless trimming) is worth.
struct MpegStream
{
    std::int64_t firstFrame = -1;      // -1: no stream found
    std::int64_t informationBytes = 0; // the information frame's length; 0 without one
    std::int64_t countedFrames = -1;   // the frames it counts, as the decoder is to see them; -1 without

    // Where a count that is smaller than what the stream holds lies; the decoder is to be shown
    // countedFrames there instead (a big-endian 32-bit field). -1: the count is as stored.
    std::int64_t countAt = -1;

    // Internal: the first frame's header bytes and, for the free-format bit rate, the frame
    // length without its padding slot.
    unsigned char header[4] {};
    std::int64_t freeFormatBytes = 0;
};

// Finds the first frame, behind any ID3v2 tags (a footer included; none found when the tags are
// refused, see skipId3v2Tags) and up to 64 KiB of other bytes: a valid header whose successor,
// if the file goes on, is one too. Frames of the
// free-format bit rate are as long as the distance between the first two headers (less the
// first's padding slot) plus each one's padding slot. An information frame that counts fewer
// frames than `seconds` of the stream take is trusted only when the stream holds no more frames
// than it counts (two valid frames where it says the stream ends are more). Reads at most the
// frames of `seconds` and a few KiB.
MpegStream findMpegStream (const FileBytes& file, double seconds);

// Walks the frames of the stream found. Every frame must begin where the one before it ends,
// with a valid header of the first frame's version, layer, rate, kind of bit rate (free format or
// not) and channels (one, or two); decoders skip other places silently, and libmpg123 ends the
// stream at a frame of another version, layer, rate or channel count. The walk ends once the
// frames hold `samples` samples per channel or, with toStreamEnd, at the stream's end: after as
// many frames as a trusted information frame counts (what follows is not read), or else at the
// end of the file or an ID3v1 or APE tag. Returns false when a frame is not where it should be
// (a damaged header, bytes inserted or lost), or the file or stream ends inside a frame or before
// the frames counted. Not checked: the frames' contents (side information, CRCs).
bool mpegFramesChain (const FileBytes& file, const MpegStream& stream, std::int64_t samples, bool toStreamEnd);

// Appends to view the stream found as its decoder is to see it: from the first frame on, with an
// information frame's count that is too small shown as what the stream holds (countAt).
void viewMpegStream (const MpegStream& stream, FileView& view);

} // namespace kelm::audiofile
