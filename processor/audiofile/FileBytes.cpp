#include "FileBytes.h"

#include <cerrno>
#include <unistd.h>

namespace kelm::audiofile
{

std::size_t FileBytes::readSome (std::int64_t pos, void* dest, std::size_t n) const
{
    if (pos < 0 || pos >= fileSize)
        return 0;

    auto* out = static_cast<unsigned char*> (dest);
    std::size_t done = 0;

    while (done < n)
    {
        const auto got = ::pread (fd, out + done, n - done, static_cast<off_t> (pos + static_cast<std::int64_t> (done)));

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            break;

        done += static_cast<std::size_t> (got);
    }

    return done;
}

} // namespace kelm::audiofile
