#pragma once

#include "FileBytes.h"

#include <cstdint>

namespace kelm::audiofile
{

// Real files carry a tag or two in front of their audio; a run of more is refused, which keeps
// a file of stacked empty tags from costing more than a moment.
constexpr int maxId3v2Tags = 16;

// The position behind the ID3v2 tags at the start of the file (0 when there are none): each is
// a 10-byte header ("ID3", version, flags, a syncsafe size of what follows the header), its
// body, and a 10-byte footer when flag 0x10 is set. Returns -1 when a tag's header is cut
// short, its size is not syncsafe (a byte with its top bit set), or more than maxId3v2Tags
// tags follow one another. What the tags hold is never read.
std::int64_t skipId3v2Tags (const FileBytes& file);

} // namespace kelm::audiofile
