/*
 * Finds where the audio begins by walking the ID3v2 tags' headers alone, adding up each tag's
 * syncsafe size.
 */
#include "Id3Tags.h"

#include <cstring>

namespace kelm::audiofile
{

std::int64_t skipId3v2Tags (const FileBytes& file)
{
    std::int64_t position = 0;

    for (int tags = 0;; ++tags)
    {
        unsigned char h[10] = {};
        const auto got = file.readSome (position, h, sizeof (h));

        if (got < 3 || std::memcmp (h, "ID3", 3) != 0)
            return position;

        if (tags == maxId3v2Tags || got < sizeof (h) || ((h[6] | h[7] | h[8] | h[9]) & 0x80) != 0)
            return -1;

        const auto size = std::int64_t (h[6]) << 21 | std::int64_t (h[7]) << 14 | std::int64_t (h[8]) << 7 | std::int64_t (h[9]);
        // Example: size bytes 0 0 2 1 give 2<<7|1 = 257, so the next tag starts 267 bytes on, or
        // 277 with a footer.
        position += 10 + size + ((h[5] & 0x10) != 0 ? 10 : 0);
    }
}

} // namespace kelm::audiofile
