#pragma once

#include <cstddef>
#include <memory>

namespace kelm::audiofile
{

// What libvorbis makes of a Vorbis stream's packets, before the decoder behind the reader is
// shown them: that decoder leaks what it set up for a stream whose headers fail, and passes over
// audio packets that libvorbis refuses without a word.
class VorbisPackets
{
public:
    VorbisPackets();
    ~VorbisPackets();

    VorbisPackets (const VorbisPackets&) = delete;
    VorbisPackets& operator= (const VorbisPackets&) = delete;

    // Decodes the next of the three header packets (identification, comments, set-up); false
    // when libvorbis refuses it.
    bool header (const unsigned char* packet, std::size_t bytes);

    // After the headers: whether libvorbis takes the packet as audio, by its type bit and mode
    // number (what it reads of a packet before decoding it). A packet of more bytes may be given
    // by its first few.
    bool isAudio (const unsigned char* packet, std::size_t bytes);

private:
    struct State;
    std::unique_ptr<State> state;
    long headers = 0;
};

} // namespace kelm::audiofile
