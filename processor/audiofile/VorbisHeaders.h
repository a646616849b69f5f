#pragma once

#include "FileBytes.h"

namespace kelm::audiofile
{

// Decodes the three header packets of the Ogg Vorbis stream that the file's first page begins
// (identification, comments, set-up) with libvorbis, reading pages from the file's start but no
// page that starts at or past maxBytes. Returns false when a page is damaged or missing or a
// packet is not a header libvorbis accepts. The decoder behind the reader leaks what it set up
// for a stream whose headers fail after their pages passed their checks, so it is shown only
// streams whose headers decode.
bool vorbisHeadersDecode (const FileBytes& file, std::int64_t maxBytes);

} // namespace kelm::audiofile
