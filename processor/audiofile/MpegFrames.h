#pragma once

#include "FileBytes.h"

namespace kelm::audiofile
{

// Walks the MPEG audio frames from the first one (behind any ID3v2 tags and up to 64 KiB of
// other bytes). Every frame must begin where the one before it ends, with a valid header of
// the first frame's version, layer and rate; decoders skip such places silently. The walk ends
// once the frames hold `samples` samples per channel or, with toStreamEnd, at the stream's end:
// after as many frames as the encoder's information frame counts (what follows is not read),
// or without one at the end of the file or an ID3v1 or APE tag. Returns false when a frame is
// not where it should be (a damaged header, bytes inserted or lost), or the file or stream
// ends inside a frame or before the frames counted. Frames of the free-format bit rate cannot
// be walked and are taken as they are.
bool mpegFramesChain (const FileBytes& file, std::int64_t samples, bool toStreamEnd);

} // namespace kelm::audiofile
