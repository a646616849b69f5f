#include "AudioFileChunks.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace kelm
{

namespace
{

using Bytes = std::vector<unsigned char>;

bool isType (const unsigned char* p, const char* type)
{
    return std::memcmp (p, type, 4) == 0;
}

bool isAnyOf (const unsigned char* p, std::initializer_list<const char*> types)
{
    for (auto* type : types)
        if (isType (p, type))
            return true;

    return false;
}

bool readAt (juce::InputStream& input, juce::int64 position, void* dest, juce::int64 numBytes)
{
    return input.setPosition (position) && input.read (dest, static_cast<int> (numBytes)) == static_cast<int> (numBytes);
}

bool readBody (juce::InputStream& input, juce::int64 position, juce::int64 size, Bytes& body)
{
    body.resize (static_cast<size_t> (size));
    return size == 0 || readAt (input, position, body.data(), size);
}

// Counts the chunks and the bytes that the readers parse, against the limits.
struct Budget
{
    int chunks = 0;
    juce::int64 listBytes = 0;
    juce::int64 metadataBytes = 0;

    bool take (const unsigned char* type, juce::int64 size)
    {
        if (++chunks > chunkLimits::maxChunks)
            return false;

        if (isAnyOf (type, { "cue ", "smpl", "LIST", "MARK", "COMT" }))
            return (listBytes += size) <= chunkLimits::maxListBytes;

        if (isAnyOf (type, { "bext", "iXML", "axml", "inst", "INST", "acid", "Trkn", "basc", "cate" }))
            return (metadataBytes += size) <= chunkLimits::maxMetadataBytes;

        return true; // skipped by the readers
    }
};

// A WAV cue-label list (LIST of type adtl) as the reader walks it: from behind the list type
// to the end of the list including its pad byte, one entry after another, each moving on by
// its declared size. Every entry must lie within the list and be long enough for the fields
// the reader takes from it; otherwise the reader reads at the end of the file without end, or
// reads the rest of the file as a label's text.
bool labelListIsSound (const Bytes& list)
{
    const auto size = static_cast<juce::int64> (list.size());
    const auto end = size + (size & 1);

    for (juce::int64 p = 4; p < end;)
    {
        if (p + 8 > size)
            return false;

        const auto* entry = list.data() + p;
        const juce::int64 length = juce::ByteOrder::littleEndianInt (entry + 4);

        if ((isAnyOf (entry, { "labl", "note" }) && length < 4) || (isType (entry, "ltxt") && length < 20))
            return false;

        p += 8 + length + (length & 1);

        if (p > end)
            return false;
    }

    return true;
}

// An AIFF marker (MARK) or comment (COMT) chunk: a 16-bit count, then that many entries, each
// with a text of its own length; the reader takes as many entries as the count says, also from
// past the chunk and the file's end.
bool entriesFit (const Bytes& body, bool markers)
{
    if (body.size() < 2)
        return false;

    const int count = juce::ByteOrder::bigEndianShort (body.data());
    size_t p = 2;

    for (int i = 0; i < count; ++i)
    {
        if (markers)
        {
            // Identifier, position, then a text whose length byte and characters together are
            // padded to an even count.
            if (p + 7 > body.size())
                return false;

            const size_t n = body[p + 6];
            p += 7 + n + ((n & 1) == 0 ? 1 : 0);
        }
        else
        {
            // Time stamp, marker, text length, then the text padded to an even length.
            if (p + 8 > body.size())
                return false;

            const size_t n = juce::ByteOrder::bigEndianShort (body.data() + p + 6);
            p += 8 + n + (n & 1);
        }

        if (p > body.size())
            return false;
    }

    return true;
}

// RIFF: little-endian sizes, each chunk followed by a pad byte when its size is odd. RF64 keeps
// the sizes of the whole file and of its data chunk in a ds64 chunk right after the form type.
bool riffIsSound (juce::InputStream& input, const unsigned char* header, juce::int64 fileSize)
{
    const bool rf64 = isType (header, "RF64");
    juce::int64 position = 12;
    juce::uint64 end = 0;      // where the reader stops looking for chunks
    juce::int64 dataSize = -1; // RF64: the data chunk's size from ds64

    if (rf64)
    {
        unsigned char ds64[8 + 28];

        // Without a whole ds64 chunk the reader finds no chunks and refuses the file itself.
        if (! readAt (input, 12, ds64, sizeof (ds64)) || ! isType (ds64, "ds64"))
            return true;

        const juce::int64 length = juce::ByteOrder::littleEndianInt (ds64 + 4);

        if (length < 28)
            return true;

        if (length > fileSize - 20)
            return false;

        position = 20 + length + (length & 1);
        end = juce::ByteOrder::littleEndianInt64 (ds64 + 8) + 8;
        dataSize = static_cast<juce::int64> (juce::ByteOrder::littleEndianInt64 (ds64 + 16));
    }
    else
    {
        end = static_cast<juce::uint64> (juce::ByteOrder::littleEndianInt (header + 4)) + 8;
    }

    Budget budget;
    Bytes list;

    // A few stray bytes behind the last chunk are no chunk; the reader gets nothing from them.
    while (static_cast<juce::uint64> (position) < end && fileSize - position >= 8)
    {
        unsigned char chunk[8];

        if (! readAt (input, position, chunk, 8))
            return false;

        juce::int64 size = juce::ByteOrder::littleEndianInt (chunk + 4);

        if (rf64 && dataSize > 0 && isType (chunk, "data"))
            size = dataSize;

        const auto body = position + 8;

        if (size > fileSize - body || ! budget.take (chunk, size))
            return false;

        if (isType (chunk, "LIST") && size >= 4)
        {
            if (! readBody (input, body, size, list))
                return false;

            if (isType (list.data(), "adtl") && ! labelListIsSound (list))
                return false;
        }

        position = body + size + (size & 1);
    }

    return true;
}

// AIFF and AIFC: big-endian sizes; the reader moves on to the next even position after each
// chunk.
bool formIsSound (juce::InputStream& input, const unsigned char* header, juce::int64 fileSize)
{
    if (! isAnyOf (header + 8, { "AIFF", "AIFC" }))
        return true;

    const auto end = 8 + static_cast<juce::int64> (static_cast<juce::int32> (juce::ByteOrder::bigEndianInt (header + 4)));
    juce::int64 position = 12;
    Budget budget;
    Bytes entries;

    while (position < end && fileSize - position >= 8)
    {
        unsigned char chunk[8];

        if (! readAt (input, position, chunk, 8))
            return false;

        const juce::int64 size = juce::ByteOrder::bigEndianInt (chunk + 4);
        const auto body = position + 8;

        if (size > fileSize - body || ! budget.take (chunk, size))
            return false;

        if (isAnyOf (chunk, { "MARK", "COMT" }))
        {
            if (! readBody (input, body, size, entries) || ! entriesFit (entries, isType (chunk, "MARK")))
                return false;
        }
        else if (isType (chunk, "cate") && size < 4)
        {
            return false; // the reader would take the rest of the file as its tags
        }

        const auto chunkEnd = body + size;
        position = chunkEnd + (chunkEnd & 1);
    }

    return true;
}

} // namespace

bool audioFileChunksAreSound (juce::InputStream& input)
{
    const auto fileSize = input.getTotalLength();
    unsigned char header[12];

    if (fileSize < 12 || ! readAt (input, 0, header, 12))
        return true;

    if (isAnyOf (header, { "RIFF", "RF64" }) && isType (header + 8, "WAVE"))
        return riffIsSound (input, header, fileSize);

    if (isType (header, "FORM"))
        return formIsSound (input, header, fileSize);

    return true;
}

} // namespace kelm
