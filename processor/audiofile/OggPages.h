#pragma once

#include "FileBytes.h"

namespace kelm::audiofile
{

// Walks the Ogg pages from the start of the file, checking each page's capture pattern,
// version and checksum, until the first logical stream has ended (its end-of-stream page) or
// its granule position has reached `granule`. Returns false when a page is damaged, or when
// the file or its run of pages ends before either: a file cut short, whose decoder would only
// report that it ran out of pages. What follows the pages used is never read.
// The Ogg page checksum of n bytes (CRC-32, polynomial 0x04c11db7, not reflected, from zero);
// a page's own checksum is taken over the page with its checksum field zeroed.
std::uint32_t oggCrc (const unsigned char* data, std::size_t n);

bool oggPagesCover (const FileBytes& file, std::int64_t granule);

} // namespace kelm::audiofile
