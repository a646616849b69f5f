/*
 * Hands packets to libvorbis one by one without libogg: up to three headers in order, then audio
 * packets checked against them.
 */
#include "VorbisPackets.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

namespace kelm::audiofile
{

struct VorbisPackets::State
{
    vorbis_info info {};
    vorbis_comment comment {};

    State()
    {
        vorbis_info_init (&info);
        vorbis_comment_init (&comment);
    }

    ~State()
    {
        vorbis_comment_clear (&comment);
        vorbis_info_clear (&info);
    }
};

VorbisPackets::VorbisPackets() : state (std::make_unique<State>()) {}

VorbisPackets::~VorbisPackets() = default;

namespace
{

ogg_packet packetOf (const unsigned char* bytes, std::size_t n, long number)
{
    ogg_packet packet {};
    packet.packet = const_cast<unsigned char*> (bytes);
    packet.bytes = static_cast<long> (n);
    // libvorbis takes the identification header only when it is marked as the stream's first
    // packet.
    packet.b_o_s = number == 0 ? 1 : 0;
    packet.packetno = number;
    return packet;
}

} // namespace

bool VorbisPackets::header (const unsigned char* bytes, std::size_t n)
{
    auto packet = packetOf (bytes, n, headers);
    // `++headers > 0` counts the accepted header and keeps the result true; a fourth header is
    // refused.
    return headers < 3 && vorbis_synthesis_headerin (&state->info, &state->comment, &packet) == 0 && ++headers > 0;
}

bool VorbisPackets::isAudio (const unsigned char* bytes, std::size_t n)
{
    auto packet = packetOf (bytes, n, headers);
    // The block size needs the modes of the set-up header, hence all three headers first.
    return headers == 3 && vorbis_packet_blocksize (&state->info, &packet) > 0;
}

} // namespace kelm::audiofile
