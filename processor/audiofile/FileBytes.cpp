/*
 * Positioned reads within a window of an open file: part narrows the window by moving offset and
 * clipping its size, and readSome adds offset to each position for pread, looping until n bytes
 * are read or the file gives no more.
 */
#include "FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <unistd.h>

namespace kelm::audiofile
{

FileBytes FileBytes::part (std::int64_t position, std::int64_t length) const
{
    FileBytes p = *this;
    // part (10, 100) of a 50-byte window starts at 10 and keeps 40 bytes.
    position = std::clamp<std::int64_t> (position, 0, fileSize);
    p.offset = offset + position;
    p.fileSize = std::clamp<std::int64_t> (length, 0, fileSize - position);
    return p;
}

std::size_t FileBytes::readSome (std::int64_t pos, void* dest, std::size_t n) const
{
    if (pos < 0 || pos >= fileSize)
        return 0;

    // Never past the end, which for a part is not the file's.
    if (static_cast<std::uint64_t> (fileSize - pos) < n)
        n = static_cast<std::size_t> (fileSize - pos);

    auto* out = static_cast<unsigned char*> (dest);
    std::size_t done = 0;

    while (done < n)
    {
        const auto got = ::pread (fd, out + done, n - done, static_cast<off_t> (offset + pos + static_cast<std::int64_t> (done)));

        // A read interrupted by a signal is retried rather than taken as the end.
        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            break;

        done += static_cast<std::size_t> (got);
    }

    return done;
}

} // namespace kelm::audiofile
