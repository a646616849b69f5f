#pragma once

#include "AudioFileStart.h"
#include "FileBytes.h"
#include "FileView.h"

namespace kelm::audiofile
{

// Decodes at most limits.maxSeconds from the start of a FLAC stream with libFLAC: native FLAC
// (from "fLaC", behind any ID3v2 tags that skipId3v2Tags passes over; tags it refuses make the
// file not FLAC) or, with inOgg, FLAC inside Ogg. Fills outcome, mono, sampleRate and
// numChannels of the result (formatName is the caller's). Any error the decoder reports, a
// frame whose number does not follow the one before it, a frame whose channels, bits or rate
// differ from STREAMINFO, a stream that ends short of its declared length within the part used,
// or (native FLAC) one whose bytes end inside a frame is `damaged`. Of native FLAC only the
// tags' and metadata blocks' headers, STREAMINFO and the frames used are read.
//
// In Ogg the decoder reads oggView when one is given (the caller's walk of the stream's pages
// that hold the part used), else the whole file.
FileStart decodeFlacStart (const FileBytes& file, bool inOgg, const Limits& limits, const FileView* oggView = nullptr);

} // namespace kelm::audiofile
