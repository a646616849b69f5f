#include "ContainerChunks.h"

#include <algorithm>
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
    std::int64_t formatSize = 0; // the format chunk's size field
    ChunkRange data;
    std::int64_t dataSize = 0;   // the data chunk's size as taken (a placeholder: to the file's end)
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

// One chunk header met by a walk: its type, its size field and where its body starts.
struct ChunkHeader
{
    unsigned char type[4] {};
    std::uint32_t field = 0;
    std::int64_t body = 0;
    std::int64_t available = 0; // bytes of the file from the body on
};

enum class Step { chunk, end, refused };

// Reads the header of the walk's next chunk at position, chunksSoFar chunks having come before
// it: `end` when fewer than 8 bytes are left (a few stray bytes at the end are no chunk),
// `refused` when more than the budget came before it or on a failed read.
Step nextChunk (const FileBytes& file, std::int64_t position, std::int64_t chunksSoFar, std::int64_t maxChunks,
                bool bigEndian, ChunkHeader& h)
{
    if (file.size() - position < 8)
        return Step::end;

    unsigned char bytes[8];

    if (chunksSoFar > maxChunks || ! file.readAt (position, bytes, 8))
        return Step::refused;

    std::memcpy (h.type, bytes, 4);
    h.field = bigEndian ? be32 (bytes + 4) : le32 (bytes + 4);
    h.body = position + 8;
    h.available = file.size() - h.body;
    return Step::chunk;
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

        // The ds64 chunk comes first and holds the sizes.
        if (! file.readAt (12, ds64, sizeof (ds64)) || ! isType (ds64, "ds64"))
            return false;

        const std::int64_t length = le32 (ds64 + 4);

        if (length < 24 || length > fileSize - 20)
            return false;

        layout.headerEnd = 20 + length + (length & 1);
        ds64DataSize = static_cast<std::int64_t> (le64 (ds64 + 16) & 0x7fffffffffffffffull);
    }

    std::int64_t position = layout.headerEnd;
    ChunkHeader chunk;

    for (std::int64_t chunks = 0;; ++chunks)
    {
        const auto step = nextChunk (file, position, chunks, maxChunks, false, chunk);

        if (step != Step::chunk)
            return step == Step::end;

        const auto field = chunk.field;
        const auto body = chunk.body;
        const auto available = chunk.available;
        std::int64_t size = field;

        if (isType (chunk.type, "data") && ! layout.data.found())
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
            layout.dataSize = size;

            if (layout.format.found())
                return true;
        }
        else
        {
            // Only the very last chunk may go without its pad byte.
            if (size > available)
                return false;

            if (isType (chunk.type, "fmt ") && ! layout.format.found())
            {
                layout.format = { position, std::min (8 + size + (size & 1), fileSize - position) };
                layout.formatSize = size;

                if (layout.data.found())
                    return true;
            }
        }

        position = body + size + (size & 1);
    }
}

// AIFF and AIFC: big-endian sizes, each chunk starting at an even position.
bool walkForm (const FileBytes& file, std::int64_t maxChunks, Layout& layout)
{
    const auto fileSize = file.size();
    std::int64_t position = 12;
    ChunkHeader chunk;

    for (std::int64_t chunks = 0;; ++chunks)
    {
        const auto step = nextChunk (file, position, chunks, maxChunks, true, chunk);

        if (step != Step::chunk)
            return step == Step::end;

        std::int64_t size = chunk.field;

        if (isType (chunk.type, "SSND") && isPlaceholderSize (chunk.field))
            size = chunk.available;

        if (size > chunk.available)
            return false;

        const ChunkRange range { position, std::min (8 + size + (size & 1), fileSize - position) };

        if (isType (chunk.type, "SSND") && ! layout.data.found())
        {
            layout.data = range;
            layout.dataSize = size;
        }
        else if (isType (chunk.type, "COMM") && ! layout.format.found())
        {
            layout.format = range;
            layout.formatSize = size;
        }
        else if (isType (chunk.type, "FVER") && ! layout.version.found() && ! layout.format.found())
            layout.version = range;

        if (layout.format.found() && layout.data.found())
            return true;

        position = chunk.body + size + (size & 1);
    }
}

// What the format chunk of a walked file names (see NamedEncoding); header is the file's first
// 12 bytes.
NamedEncoding encodingOf (const FileBytes& file, const unsigned char* header, const Layout& layout)
{
    NamedEncoding encoding;
    unsigned char body[40] = {};
    const auto size = std::min<std::int64_t> (layout.formatSize, sizeof (body));
    const bool whole = file.readAt (layout.format.position + 8, body, static_cast<std::size_t> (size));

    if (isType (header + 8, "WAVE"))
    {
        encoding.container = isType (header, "RF64") ? NamedEncoding::Container::rf64 : NamedEncoding::Container::riff;
        encoding.tag = static_cast<std::uint16_t> (body[0] | body[1] << 8);
        std::memcpy (encoding.subFormat, body + 24, sizeof (encoding.subFormat));
        encoding.bits = body[14] | body[15] << 8;
        encoding.named = whole && size >= (encoding.tag == 0xfffe ? 40 : 16);
    }
    else
    {
        const bool aifc = isType (header + 8, "AIFC");
        encoding.container = NamedEncoding::Container::aiff;
        std::memcpy (encoding.compression, aifc ? reinterpret_cast<const char*> (body + 18) : "NONE", 4);
        encoding.bits = body[6] << 8 | body[7];
        encoding.named = whole && size >= (aifc ? 22 : 18);
    }

    return encoding;
}

} // namespace

bool viewContainerChunks (const FileBytes& file, std::int64_t maxChunks, FileView& view, NamedEncoding& encoding,
                          ChunkBody& data)
{
    unsigned char header[12] = {};
    Layout layout;
    bool sound = false;

    if (! file.readAt (0, header, sizeof (header)))
        sound = false;
    else if ((isType (header, "RIFF") || isType (header, "RF64")) && isType (header + 8, "WAVE"))
        sound = walkRiff (file, header, maxChunks, layout);
    else if (isType (header, "FORM") && (isType (header + 8, "AIFF") || isType (header + 8, "AIFC")))
        sound = walkForm (file, maxChunks, layout);

    if (! sound || ! layout.format.found() || ! layout.data.found())
        return false;

    lay (layout, view);
    encoding = encodingOf (file, header, layout);
    data = { layout.data.position + 8, layout.dataSize };
    return true;
}

} // namespace kelm::audiofile
