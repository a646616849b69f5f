#pragma once

#include "FileBytes.h"
#include "FileView.h"

namespace kelm::audiofile
{

// Where an MPEG audio stream starts and ends, and what its encoder's information frame (a layer
// III frame that plays no sound: Xing or Info, whose frame count the decoder trusts for the length
// and the end of its gapless trimming, or Fraunhofer's VBRI, which the decoder does not know) is
// worth.
struct MpegStream
{
    std::int64_t firstFrame = -1;      // -1: no stream found
    std::int64_t informationBytes = 0; // the information frame's length; 0 without one
    std::int64_t countedFrames = -1;   // the frames it counts, as the decoder is to see them; -1 without

    // Where a Xing or Info frame's count that is smaller than what the stream holds lies; the
    // decoder is to be shown countedFrames there instead (a big-endian 32-bit field). -1: the
    // count is as stored.
    std::int64_t countAt = -1;

    // The information frame is a VBRI frame: the decoder is shown a Xing frame of countedFrames
    // in its place, so that it leaves the frame out and takes the count as it takes theirs.
    bool vbri = false;

    // Where the stream's bytes end: the file's end, or, for a stream that ends within the part
    // used on bytes that are not its frames (a tag, padding), the end of its last frame. The
    // decoder is shown nothing past it.
    std::int64_t end = -1;

    // Internal: the first frame's header bytes and, for the free-format bit rate, the frame
    // length without its padding slot.
    unsigned char header[4] {};
    std::int64_t freeFormatBytes = 0;
};

// Finds the first frame, behind any ID3v2 tags (a footer included; none found when the tags are
// refused, see skipId3v2Tags) and up to 64 KiB of other bytes: a valid header whose successor,
// if the file goes on, is one too. Frames of the free-format bit rate are as long as the distance
// between the first two headers (less the first's padding slot) plus each one's padding slot.
//
// Then walks the frames of `seconds` and a few more. The stream ends within them at the file's
// end, or where the bytes that follow its last whole frame are no frame header and the stream
// does not go on within 64 KiB behind them (behind any ID3v2 tags there): an ID3v1, APE,
// Lyrics3 or appended ID3v2 tag, padding, a stray byte. A frame header there (the stream cut
// inside a frame, or another stream) or the stream going on (junk between its frames) is no end;
// the frames' chain refuses it where it lies within the part used.
//
// An information frame's count is trusted when it covers `seconds`, when the stream ends after
// as many frames, or after one fewer (GStreamer's Xing muxer counts its own frame). A smaller
// count is shown as what the stream holds: its frames to its end or, when it goes on (past the
// frames walked, or into damage), as many as the walk takes at most. Reads at most the frames
// walked, 64 KiB behind them, and a few KiB.
MpegStream findMpegStream (const FileBytes& file, double seconds);

// Walks the frames of the stream found. Every frame must begin where the one before it ends,
// with a valid header of the first frame's version, layer, rate, kind of bit rate (free format or
// not) and channels (one, or two); decoders skip other places silently, and libmpg123 ends the
// stream at a frame of another version, layer, rate or channel count. The walk ends once the
// frames hold `samples` samples per channel or, with toStreamEnd, at the stream's end: after as
// many frames as the information frame counts (what follows is not read), or at stream.end (with
// an information frame, one frame fewer than it counts is taken there too). Returns false when a
// frame is not where it should be (a damaged header, bytes inserted or lost), or the bytes or the
// stream end inside a frame or before the frames counted. Not checked: the frames' contents (side
// information, CRCs).
bool mpegFramesChain (const FileBytes& file, const MpegStream& stream, std::int64_t samples, bool toStreamEnd);

// Appends to view the stream found as its decoder is to see it: from the first frame to
// stream.end, with a Xing or Info frame's count that is too small shown as what the stream holds
// (countAt), and a VBRI frame shown as a Xing frame of its count.
void viewMpegStream (const MpegStream& stream, FileView& view);

} // namespace kelm::audiofile
