#include "ContainerChunks.h"

#include <cstring>

namespace kelm::audiofile
{

namespace
{

bool isType (const unsigned char* p, const char* type)
{
    return std::memcmp (p, type, 4) == 0;
}

// The end of a container whose size field is `field` (not counting the 8-byte header): the
// file's end for a placeholder.
std::int64_t containerEnd (std::uint64_t field, std::int64_t fileSize)
{
    return isPlaceholderSize (field) ? fileSize : static_cast<std::int64_t> (field) + 8;
}

// RIFF: little-endian sizes, a pad byte after each chunk of odd size. RF64 keeps the sizes of
// the whole file and of its data chunk in a ds64 chunk right after the form type.
ChunkCheck checkRiff (const FileBytes& file, const unsigned char* header)
{
    const auto fileSize = file.size();
    const bool rf64 = isType (header, "RF64");
    const auto riffField = le32 (header + 4);
    std::int64_t end = containerEnd (riffField, fileSize);
    std::int64_t position = 12;
    std::int64_t ds64DataSize = -1;

    if (rf64)
    {
        unsigned char ds64[8 + 24];

        // Without a ds64 chunk the decoder finds no sizes and refuses the file itself.
        if (! file.readAt (12, ds64, sizeof (ds64)) || ! isType (ds64, "ds64"))
            return {};

        const std::int64_t length = le32 (ds64 + 4);

        if (length < 24 || length > fileSize - 20)
            return { false };

        position = 20 + length + (length & 1);
        end = fileSize;
        ds64DataSize = static_cast<std::int64_t> (le64 (ds64 + 16) & 0x7fffffffffffffffull);
    }

    bool seenData = false;

    // Chunks are walked to the container's end, and on to the data chunk if the container's size
    // falls short of it. A few stray bytes at the end are no chunk.
    while ((position < end || ! seenData) && fileSize - position >= 8)
    {
        unsigned char chunk[8];

        if (! file.readAt (position, chunk, 8))
            return { false };

        const bool data = isType (chunk, "data");
        const std::uint32_t field = le32 (chunk + 4);
        const auto body = position + 8;
        const auto available = fileSize - body;

        if (data)
        {
            seenData = true;

            if (rf64 && field == 0xffffffffu)
                return { ds64DataSize <= available };

            if (field == 0 && available > 0 && isPlaceholderSize (riffField))
                return { true, position + 4 };

            if (isPlaceholderSize (field) && field != 0)
                return {};
        }

        const std::int64_t size = field;

        // Only the very last chunk may go without its pad byte.
        if (size > available)
            return { false };

        position = body + size + (size & 1);

        if (position == fileSize + 1)
            break;
    }

    return {};
}

// AIFF and AIFC: big-endian sizes, each chunk starting at an even position.
ChunkCheck checkForm (const FileBytes& file, const unsigned char* header)
{
    const auto fileSize = file.size();
    const auto end = containerEnd (be32 (header + 4), fileSize);
    std::int64_t position = 12;
    bool seenSound = false;

    while ((position < end || ! seenSound) && fileSize - position >= 8)
    {
        unsigned char chunk[8];

        if (! file.readAt (position, chunk, 8))
            return { false };

        const std::uint32_t field = be32 (chunk + 4);
        const auto body = position + 8;

        if (isType (chunk, "SSND"))
        {
            seenSound = true;

            if (isPlaceholderSize (field))
                return {};
        }

        const std::int64_t size = field;

        if (size > fileSize - body)
            return { false };

        position = body + size + (size & 1);

        if (position == fileSize + 1)
            break;
    }

    return {};
}

} // namespace

ChunkCheck checkContainerChunks (const FileBytes& file)
{
    unsigned char header[12];

    if (! file.readAt (0, header, sizeof (header)))
        return {};

    if ((isType (header, "RIFF") || isType (header, "RF64")) && isType (header + 8, "WAVE"))
        return checkRiff (file, header);

    if (isType (header, "FORM") && (isType (header + 8, "AIFF") || isType (header + 8, "AIFC")))
        return checkForm (file, header);

    return {};
}

} // namespace kelm::audiofile
