/*
 * Checks that libvorbis accepts the three header packets of the Vorbis stream on the file's first
 * page, passing pages read from the file's start through libogg, which joins them into packets.
 * HeaderDecoder owns the libogg and libvorbis state, so every early return releases it.
 */
#include "VorbisHeaders.h"

#include "OggPages.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

namespace kelm::audiofile
{

namespace
{

// libogg's and libvorbis's state, released on every path.
struct HeaderDecoder
{
    ogg_stream_state stream {};
    vorbis_info info {};
    vorbis_comment comment {};
    // ogg_stream_clear is called only once ogg_stream_init has succeeded.
    bool streamStarted = false;

    HeaderDecoder()
    {
        vorbis_info_init (&info);
        vorbis_comment_init (&comment);
    }

    ~HeaderDecoder()
    {
        vorbis_comment_clear (&comment);
        vorbis_info_clear (&info);

        if (streamStarted)
            ogg_stream_clear (&stream);
    }

    HeaderDecoder (const HeaderDecoder&) = delete;
    HeaderDecoder& operator= (const HeaderDecoder&) = delete;
};

} // namespace

bool vorbisHeadersDecode (const FileBytes& file, std::int64_t maxBytes)
{
    HeaderDecoder decoder;
    OggPage page;
    std::int64_t position = 0;
    int headers = 0;

    while (headers < 3)
    {
        // A damaged page, or one starting at or past maxBytes, ends the check before the three
        // headers are seen.
        if (position >= maxBytes || ! readOggPage (file, position, page))
            return false;

        position += static_cast<std::int64_t> (page.bytes.size());

        if (! decoder.streamStarted)
        {
            // The stream followed is the one of the file's first page; pages of other serials are
            // passed over.
            if (ogg_stream_init (&decoder.stream, static_cast<int> (page.serial())) != 0)
                return false;

            decoder.streamStarted = true;
        }

        if (page.serial() != static_cast<std::uint32_t> (decoder.stream.serialno))
            continue;

        ogg_page og {};
        og.header = page.bytes.data();
        og.header_len = static_cast<long> (page.bodyAt);
        og.body = page.bytes.data() + page.bodyAt;
        og.body_len = static_cast<long> (page.bodySize());

        if (ogg_stream_pagein (&decoder.stream, &og) != 0)
            return false;

        // One page may finish several header packets or none; 0 asks for the next page, and a
        // negative result marks a gap in the packet data.
        while (headers < 3)
        {
            ogg_packet packet {};
            const int got = ogg_stream_packetout (&decoder.stream, &packet);

            if (got == 0)
                break;

            if (got < 0 || vorbis_synthesis_headerin (&decoder.info, &decoder.comment, &packet) != 0)
                return false;

            ++headers;
        }
    }

    return true;
}

} // namespace kelm::audiofile
