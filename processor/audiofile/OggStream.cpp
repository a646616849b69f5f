#include "OggStream.h"

#include "Id3Tags.h"
#include "OggPages.h"
#include "VorbisPackets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace kelm::audiofile
{

namespace
{

bool startsWith (const OggPage& page, const char* magic, std::size_t n)
{
    return page.bodySize() >= n && std::memcmp (page.body(), magic, n) == 0;
}

// The codec of the stream whose first packet the page begins, when it is one read here.
bool codecOf (const OggPage& page, OggCodec& codec)
{
    if (page.continues())
        return false;

    if (startsWith (page, "\x01" "vorbis", 7))
        codec = OggCodec::vorbis;
    else if (startsWith (page, "OpusHead", 8))
        codec = OggCodec::opus;
    else if (startsWith (page, "\x7f" "FLAC", 5))
        codec = OggCodec::flac;
    else
        return false;

    return true;
}

// The granule position that the stream reaches once `seconds` of it are decoded, from its
// identification header: the sample rate of Vorbis and FLAC, 48 kHz and the pre-skip of Opus.
// -1 when the header is too short to tell.
std::int64_t granuleAfter (const OggPage& first, OggCodec codec, double seconds)
{
    const auto* p = first.body();
    const auto n = first.bodySize();
    double rate = -1.0, skip = 0.0;

    if (codec == OggCodec::vorbis && n >= 16)
        rate = le32 (p + 12);
    else if (codec == OggCodec::opus && n >= 12)
        rate = 48000.0, skip = p[10] | p[11] << 8;
    else if (codec == OggCodec::flac && n >= 30) // STREAMINFO's rate: 20 bits from its 11th byte
        rate = p[27] << 12 | p[28] << 4 | p[29] >> 4;

    return rate < 0.0 ? -1 : std::max<std::int64_t> (1, static_cast<std::int64_t> (std::ceil (rate * seconds + skip)));
}

// A comment header of the codec with an empty vendor string and no comments.
std::vector<unsigned char> emptyComment (OggCodec codec)
{
    std::vector<unsigned char> packet;

    if (codec == OggCodec::vorbis)
        packet = { 3, 'v', 'o', 'r', 'b', 'i', 's' };
    else
        packet = { 'O', 'p', 'u', 's', 'T', 'a', 'g', 's' };

    packet.insert (packet.end(), 8, 0);

    if (codec == OggCodec::vorbis)
        packet.push_back (1); // the framing bit

    return packet;
}

// The pages of the stream used, as the walk meets them: their packets followed through the
// lacing values (of Vorbis and Opus), and the view that the decoder is shown.
class StreamPages
{
public:
    StreamPages (OggCodec codec, FileView& view) : codec (codec), view (view) {}

    // The stream's first page, at position.
    bool begin (const OggPage& page, std::int64_t position)
    {
        if (codec == OggCodec::flac)
        {
            view.addRange (position, static_cast<std::int64_t> (page.bytes.size()));
            return true;
        }

        // The identification header, alone on the page.
        for (std::size_t i = 0; i + 1 < page.segments(); ++i)
            if (page.lacing (i) != 255)
                return false;

        if (page.segments() == 0 || page.lacing (page.segments() - 1) == 255)
            return false;

        if (codec == OggCodec::vorbis && ! vorbis.header (page.body(), page.bodySize()))
            return false;

        first = page;
        firstSequence = page.sequence();
        packets = 1;
        return true;
    }

    // A page of the stream after its first, in sequence.
    bool add (const OggPage& page, std::int64_t position)
    {
        if (codec == OggCodec::flac)
        {
            view.addRange (position, static_cast<std::int64_t> (page.bytes.size()));
            return true;
        }

        // The page's flag must say whether its first segment goes on with the packet left open:
        // libogg drops or joins segments otherwise, and no writer makes such a page.
        if (page.continues() != packetOpen)
            return false;

        const bool inHeaders = packets < headerCount();
        std::size_t at = 0;

        for (std::size_t i = 0; i < page.segments(); ++i)
        {
            const auto length = page.lacing (i);

            // The first bytes of a packet tell what it is; the set-up header is kept whole.
            const bool whole = codec == OggCodec::vorbis && packets == 2;
            const auto keep = whole ? length : std::min<std::size_t> (length, kept.size() < 8 ? 8 - kept.size() : 0);
            kept.insert (kept.end(), page.body() + at, page.body() + at + keep);
            at += length;
            packetOpen = length == 255;

            if (packetOpen)
                continue;

            if (! packetEnds())
                return false;

            // The last header ends its page.
            if (packets == headerCount() && inHeaders && i + 1 != page.segments())
                return false;
        }

        if (! inHeaders)
        {
            addAudio (page, position);
            return true;
        }

        return packets < headerCount() || viewHeaders (page.sequence());
    }

    // Whether the headers were all walked.
    bool headersWhole() const { return packets >= headerCount(); }

    // Puts the page held back, if any, in the view: the walk is over.
    void finish()
    {
        if (heldAt >= 0)
            view.addRange (heldAt, static_cast<std::int64_t> (held.bytes.size()));

        heldAt = -1;
    }

private:
    std::size_t headerCount() const { return codec == OggCodec::vorbis ? 3 : codec == OggCodec::opus ? 2 : 0; }

    // An audio page of a Vorbis or Opus stream. Some writers end a stream with an empty page
    // that has the end-of-stream flag, after an audio page that ends the stream short (a granule
    // position below the samples its packets hold). Without the flag on that page the decoder
    // refuses Opus, and misplaces the end of a Vorbis stream whose audio is all on that page;
    // so such an empty page (its granule position that of the page before it, or none) is folded
    // into the page before it, which is held back until the next page is walked.
    void addAudio (const OggPage& page, std::int64_t position)
    {
        if (heldAt >= 0 && page.segments() == 0 && page.endsStream()
            && (page.granule() == -1 || page.granule() == held.granule()))
        {
            held.bytes[5] |= 0x04;
            setOggCrc (held);
            view.addBytes (std::move (held.bytes));
            heldAt = -1;
            return;
        }

        finish();
        held = page;
        heldAt = position;
    }

    // A packet has ended, `kept` holding its first bytes (the set-up header whole).
    bool packetEnds()
    {
        bool good = true;

        if (packets == 1) // the comment header, by its magic
            good = codec == OggCodec::vorbis ? kept.size() >= 7 && std::memcmp (kept.data(), "\x03" "vorbis", 7) == 0
                                             : kept.size() >= 8 && std::memcmp (kept.data(), "OpusTags", 8) == 0;
        else if (codec == OggCodec::vorbis && packets == 2)
            setUp = kept;
        else if (codec == OggCodec::vorbis)
            good = vorbis.isAudio (kept.data(), kept.size());

        ++packets;
        kept.clear();
        return good;
    }

    // The headers in the view: the first page, then an empty comment header and the set-up
    // header on pages of their own, numbered so that the last has the number of the last
    // header page walked, lastSequence.
    bool viewHeaders (std::uint32_t lastSequence)
    {
        std::vector<std::vector<unsigned char>> headers { emptyComment (codec) };

        if (codec == OggCodec::vorbis)
        {
            if (! vorbis.header (headers[0].data(), headers[0].size()) || ! vorbis.header (setUp.data(), setUp.size()))
                return false;

            headers.push_back (std::move (setUp));
        }

        auto pages = oggPagesHolding (headers, first.serial(), 0, 0);
        const auto count = static_cast<std::uint32_t> (pages.size());

        // Never more pages than the headers took (they held at least as many bytes).
        if (lastSequence - firstSequence < count)
            return false;

        if (codec == OggCodec::opus && first.bodySize() >= 19)
        {
            const unsigned char rate48k[4] = { 0x80, 0xbb, 0x00, 0x00 };
            std::memcpy (first.bytes.data() + first.bodyAt + 12, rate48k, 4);
        }

        setOggSequence (first, lastSequence - count);
        view.addBytes (std::move (first.bytes));

        for (std::uint32_t i = 0; i < count; ++i)
        {
            setOggSequence (pages[i], lastSequence - count + 1 + i);
            view.addBytes (std::move (pages[i].bytes));
        }

        return true;
    }

    OggCodec codec;
    FileView& view;
    VorbisPackets vorbis;
    OggPage first;
    std::uint32_t firstSequence = 0;
    std::size_t packets = 0;           // packets ended so far
    bool packetOpen = false;           // the last segment walked left a packet open
    std::vector<unsigned char> kept;   // the first bytes of the packet being walked
    std::vector<unsigned char> setUp;
    OggPage held;                      // the last audio page walked, not yet in the view
    std::int64_t heldAt = -1;          // its position in the file, -1: none held
};

} // namespace

OggAudio viewOggAudio (const FileBytes& file, double seconds, std::int64_t maxBytesBefore, FileView& view)
{
    OggAudio result;
    const auto fail = [&result] (Outcome outcome) { result.outcome = outcome; return result; };

    // ID3v2 tags that taggers put in front of the first page are passed over, unread.
    const auto start = skipId3v2Tags (file);
    unsigned char magic[4];

    if (start < 0 || ! file.readAt (start, magic, sizeof (magic)) || std::memcmp (magic, "OggS", 4) != 0)
        return fail (Outcome::notItsFormat);

    OggPage page;
    std::unique_ptr<StreamPages> stream;
    std::int64_t position = start;
    std::int64_t countedFrom = start; // where the bytes held against maxBytesBefore start
    bool audioBegun = false;
    std::uint32_t serial = 0, sequence = 0;
    std::int64_t used = 0;

    for (;;)
    {
        if (position - countedFrom > maxBytesBefore || ! readOggPage (file, position, page))
            return fail (Outcome::damaged);

        const auto at = position;
        position += static_cast<std::int64_t> (page.bytes.size());

        if (stream == nullptr)
        {
            // The streams' first pages: past them, no stream of a codec read here is left.
            if (at > start && ! page.beginsStream())
                return fail (Outcome::unsupported);

            if (! codecOf (page, result.codec))
                continue;

            used = granuleAfter (page, result.codec, seconds);
            stream = std::make_unique<StreamPages> (result.codec, view);

            if (used < 0 || ! stream->begin (page, at))
                return fail (Outcome::damaged);

            serial = page.serial();
        }
        else if (page.serial() != serial)
        {
            continue;
        }
        else if (page.sequence() != sequence + 1 || ! stream->add (page, at))
        {
            return fail (Outcome::damaged);
        }

        sequence = page.sequence();
        const auto granule = page.granule();
        audioBegun = audioBegun || granule >= 1;

        if (audioBegun)
            countedFrom = position;

        if (page.endsStream() || granule >= used)
        {
            result.ended = page.endsStream();
            break;
        }
    }

    if (! stream->headersWhole())
        return fail (Outcome::damaged);

    stream->finish();
    return result;
}

} // namespace kelm::audiofile
