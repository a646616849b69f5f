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

// Where a chunk the decoder needs lies: its header's position and its length, header and pad
// byte included (up to the end of the file).
struct ChunkRange
{
    std::int64_t position = -1;
    std::int64_t length = 0;

    bool found() const { return position >= 0; }
};

struct Layout
{
    std::int64_t headerEnd = 12; // the container's header and, in RF64, its ds64 chunk
    ChunkRange version;          // AIFC's FVER
    ChunkRange format;
    ChunkRange data;
    bool dataSizeOpen = false;   // a WAV data size of zero in a file written to a pipe
};

void lay (const Layout& layout, FileView& view)
{
    view.addRange (0, layout.headerEnd);

    if (layout.version.found())
        view.addRange (layout.version.position, layout.version.length);

    view.addRange (layout.format.position, layout.format.length);

    if (layout.dataSizeOpen)
    {
        unsigned char header[8];
        std::memcpy (header, "data", 4);
        std::memset (header + 4, 0xff, 4);
        view.addBytes ({ header, header + 8 });
        view.addRange (layout.data.position + 8, layout.data.length - 8);
    }
    else
    {
        view.addRange (layout.data.position, layout.data.length);
    }
}

// RIFF: little-endian sizes, a pad byte after each chunk of odd size. RF64 keeps the sizes of
// the whole file and of its data chunk in a ds64 chunk right after the form type.
bool walkRiff (const FileBytes& file, const unsigned char* header, std::int64_t maxChunks, Layout& layout)
{
    const auto fileSize = file.size();
    const bool rf64 = isType (header, "RF64");
    const auto riffField = le32 (header + 4);
    std::int64_t ds64DataSize = -1;

    if (rf64)
    {
        unsigned char ds64[8 + 24];

        // Without a ds64 chunk the decoder finds no sizes and refuses the file itself.
        if (! file.readAt (12, ds64, sizeof (ds64)) || ! isType (ds64, "ds64"))
            return true;

        const std::int64_t length = le32 (ds64 + 4);

        if (length < 24 || length > fileSize - 20)
            return false;

        layout.headerEnd = 20 + length + (length & 1);
        ds64DataSize = static_cast<std::int64_t> (le64 (ds64 + 16) & 0x7fffffffffffffffull);
    }

    std::int64_t position = layout.headerEnd;

    // A few stray bytes at the end are no chunk.
    for (std::int64_t chunks = 0; fileSize - position >= 8; ++chunks)
    {
        if (chunks >= maxChunks)
            return false;

        unsigned char chunk[8];

        if (! file.readAt (position, chunk, 8))
            return false;

        const std::uint32_t field = le32 (chunk + 4);
        const auto body = position + 8;
        const auto available = fileSize - body;
        std::int64_t size = field;

        if (isType (chunk, "data") && ! layout.data.found())
        {
            if (rf64 && field == 0xffffffffu)
                size = ds64DataSize;
            else if (field == 0 && available > 0 && isPlaceholderSize (riffField))
            {
                size = available;
                layout.dataSizeOpen = true;
            }
            else if (isPlaceholderSize (field) && field != 0)
                size = available;

            if (size > available)
                return false;

            layout.data = { position, 8 + size };

            if (layout.format.found())
                return true;
        }
        else
        {
            // Only the very last chunk may go without its pad byte.
            if (size > available)
                return false;

            if (isType (chunk, "fmt ") && ! layout.format.found())
            {
                layout.format = { position, std::min (8 + size + (size & 1), fileSize - position) };

                if (layout.data.found())
                    return true;
            }
        }

        position = body + size + (size & 1);
    }

    return true;
}

// AIFF and AIFC: big-endian sizes, each chunk starting at an even position.
bool walkForm (const FileBytes& file, std::int64_t maxChunks, Layout& layout)
{
    const auto fileSize = file.size();
    std::int64_t position = 12;

    for (std::int64_t chunks = 0; fileSize - position >= 8; ++chunks)
    {
        if (chunks >= maxChunks)
            return false;

        unsigned char chunk[8];

        if (! file.readAt (position, chunk, 8))
            return false;

        const std::uint32_t field = be32 (chunk + 4);
        const auto body = position + 8;
        const auto available = fileSize - body;
        std::int64_t size = field;

        if (isType (chunk, "SSND") && isPlaceholderSize (field))
            size = available;

        if (size > available)
            return false;

        const ChunkRange range { position, std::min (8 + size + (size & 1), fileSize - position) };

        if (isType (chunk, "SSND") && ! layout.data.found())
            layout.data = range;
        else if (isType (chunk, "COMM") && ! layout.format.found())
            layout.format = range;
        else if (isType (chunk, "FVER") && ! layout.version.found() && ! layout.format.found())
            layout.version = range;

        if (layout.format.found() && layout.data.found())
            return true;

        position = body + size + (size & 1);
    }

    return true;
}

} // namespace

bool viewContainerChunks (const FileBytes& file, std::int64_t maxChunks, FileView& view)
{
    unsigned char header[12] = {};
    Layout layout;
    bool sound = true;

    if (! file.readAt (0, header, sizeof (header)))
        sound = true; // too short for a header: the decoder refuses it
    else if ((isType (header, "RIFF") || isType (header, "RF64")) && isType (header + 8, "WAVE"))
        sound = walkRiff (file, header, maxChunks, layout);
    else if (isType (header, "FORM") && (isType (header + 8, "AIFF") || isType (header + 8, "AIFC")))
        sound = walkForm (file, maxChunks, layout);

    if (! sound)
        return false;

    if (layout.format.found() && layout.data.found())
        lay (layout, view);
    else
        view.addRest (0);

    return true;
}

} // namespace kelm::audiofile
