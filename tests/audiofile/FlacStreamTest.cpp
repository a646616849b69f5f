#include "AudioFileCases.h"
#include "FlacStream.h"
#include "ReadPlan.h"

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <gtest/gtest.h>

#include <fcntl.h>

using namespace kelm::audiofile;
using namespace kelm::madefiles;

namespace
{

constexpr int rate = 48000;

FileStart decodeWithin (const std::string& path, bool inOgg)
{
    FileStart start;
    EXPECT_TRUE (returnsWithin (std::chrono::seconds (20), [&start, path, inOgg] {
        const int fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};

        if (fd >= 0 && ::fstat (fd, &info) == 0)
            start = decodeFlacStart (FileBytes (fd, info.st_size), inOgg, Limits {});

        if (fd >= 0)
            ::close (fd);
    })) << path << " hangs";
    return start;
}

// madeSample as integers of the given width, interleaved.
std::vector<FLAC__int32> integerSamples (int bits, int channels, std::int64_t frames)
{
    std::vector<FLAC__int32> samples;
    const double scale = std::ldexp (1.0, bits - 1) - 1.0;

    for (std::int64_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            samples.push_back (static_cast<FLAC__int32> (std::floor (madeSample (ch, i, rate) * scale)));

    return samples;
}

// Encodes those integers with libFLAC's own encoder, natively or in Ogg: libsndfile writes
// neither 32-bit FLAC nor Ogg FLAC.
bool encodeWithLibFlac (const std::string& path, int bits, int channels, std::int64_t frames, bool ogg)
{
    std::unique_ptr<FLAC__StreamEncoder, void (*) (FLAC__StreamEncoder*)> encoder (FLAC__stream_encoder_new(), FLAC__stream_encoder_delete);
    const auto samples = integerSamples (bits, channels, frames);

    bool ok = encoder != nullptr
           && FLAC__stream_encoder_set_channels (encoder.get(), static_cast<unsigned> (channels))
           && FLAC__stream_encoder_set_bits_per_sample (encoder.get(), static_cast<unsigned> (bits))
           && FLAC__stream_encoder_set_sample_rate (encoder.get(), rate)
           && FLAC__stream_encoder_set_streamable_subset (encoder.get(), bits <= 24)
           && FLAC__stream_encoder_set_total_samples_estimate (encoder.get(), static_cast<FLAC__uint64> (frames))
           && (ogg ? FLAC__stream_encoder_init_ogg_file (encoder.get(), path.c_str(), nullptr, nullptr)
                   : FLAC__stream_encoder_init_file (encoder.get(), path.c_str(), nullptr, nullptr)) == FLAC__STREAM_ENCODER_INIT_STATUS_OK
           && FLAC__stream_encoder_process_interleaved (encoder.get(), samples.data(), static_cast<unsigned> (frames));
    return encoder != nullptr && FLAC__stream_encoder_finish (encoder.get()) && ok;
}

// Where a native FLAC file's frames start, and where the last one ends, as libFLAC finds them.
std::vector<size_t> flacFrameBounds (const std::string& path)
{
    std::unique_ptr<FLAC__StreamDecoder, void (*) (FLAC__StreamDecoder*)> decoder (FLAC__stream_decoder_new(), FLAC__stream_decoder_delete);
    const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*) { return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE; };
    const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {};
    std::vector<size_t> bounds;
    FLAC__uint64 position = 0;

    if (FLAC__stream_decoder_init_file (decoder.get(), path.c_str(), write, nullptr, error, nullptr) != FLAC__STREAM_DECODER_INIT_STATUS_OK
        || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder.get())
        || ! FLAC__stream_decoder_get_decode_position (decoder.get(), &position))
        return bounds;

    bounds.push_back (position);

    while (FLAC__stream_decoder_process_single (decoder.get())
           && FLAC__stream_decoder_get_state (decoder.get()) != FLAC__STREAM_DECODER_END_OF_STREAM
           && FLAC__stream_decoder_get_decode_position (decoder.get(), &position))
        if (position != bounds.back())
            bounds.push_back (position);

    return bounds;
}

// The CRC-8 of a FLAC frame header (polynomial 0x07, from zero).
unsigned char crc8 (const unsigned char* p, size_t n)
{
    unsigned crc = 0;

    for (size_t i = 0; i < n; ++i)
    {
        crc ^= p[i];

        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) != 0 ? ((crc << 1) ^ 0x07) & 0xff : (crc << 1) & 0xff;
    }

    return static_cast<unsigned char> (crc);
}

// Metadata blocks put behind STREAMINFO, which stays first; the last one ends the metadata
// when STREAMINFO did.
void insertMetadata (Bytes& b, std::vector<std::pair<int, Bytes>> blocks)
{
    const bool streamInfoWasLast = (b[4] & 0x80) != 0;
    b[4] &= 0x7f;
    Writer w;

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const bool last = streamInfoWasLast && i + 1 == blocks.size();
        w.be (static_cast<std::uint64_t> (blocks[i].first | (last ? 0x80 : 0)), 1).be (blocks[i].second.size(), 3).add (blocks[i].second);
    }

    b.insert (b.begin() + 42, w.data.begin(), w.data.end());
}

// An ID3v2.4 tag with a footer, as some taggers put in front of FLAC files.
Bytes id3WithFooter()
{
    constexpr int size = 300; // syncsafe: 7 bits a byte
    Writer w;
    w.text ("ID3").be (0x0400, 2).be (0x10, 1).be (0, 2).be (size >> 7, 1).be (size & 0x7f, 1).fill (size, 0)
     .text ("3DI").be (0x0400, 2).be (0x10, 1).be (0, 2).be (size >> 7, 1).be (size & 0x7f, 1);
    return w.data;
}

// Where the Ogg pages of a file start: header (27 bytes), lacing values, body.
std::vector<size_t> oggPageStarts (const Bytes& b)
{
    std::vector<size_t> starts;

    for (size_t p = 0; p + 27 <= b.size() && std::memcmp (&b[p], "OggS", 4) == 0;)
    {
        starts.push_back (p);
        const size_t segments = b[p + 26];
        size_t size = 27 + segments;

        for (size_t i = 0; i < segments && p + 27 + i < b.size(); ++i)
            size += b[p + 27 + i];

        p += size;
    }

    return starts;
}

struct Case
{
    std::string name;
    std::function<bool (const std::string&)> make;
    Outcome expect;
    std::int64_t frames = -1; // frames read when it loads; -1: not checked
    bool inOgg = false;
};

// Encodes a 16-bit FLAC with libsndfile (frames of 4096 samples), then changes its bytes,
// knowing where its frames are.
std::function<bool (const std::string&)> flacThen (int channels, std::int64_t frames,
                                                   std::function<void (Bytes&, const std::vector<size_t>&)> change)
{
    return [=] (const std::string& path) {
        if (! encode (path, flac16, rate, channels, frames))
            return false;

        const auto bounds = flacFrameBounds (path);
        auto bytes = readBytes (path);

        if (bounds.size() < 7)
            return false;

        change (bytes, bounds);
        return writeBytes (path, bytes);
    };
}

std::vector<Case> cases()
{
    const auto none = [] (Bytes&, const std::vector<size_t>&) {};
    const auto libsndfile = [] (int subformat, int channels) {
        return [=] (const std::string& path) { return encode (path, SF_FORMAT_FLAC | subformat, rate, channels, 24000); };
    };
    const auto libFlac = [] (int bits, int channels, bool ogg) {
        return [=] (const std::string& path) { return encodeWithLibFlac (path, bits, channels, 24000, ogg); };
    };

    std::vector<Case> all = {
        // Legal streams.
        { "8-bit mono", libsndfile (SF_FORMAT_PCM_S8, 1), Outcome::read, 24000 },
        { "16-bit stereo", libsndfile (SF_FORMAT_PCM_16, 2), Outcome::read, 24000 },
        { "24-bit, 6 channels", libsndfile (SF_FORMAT_PCM_24, 6), Outcome::read, 24000 },
        { "32-bit stereo", libFlac (32, 2, false), Outcome::read, 24000 },
        { "three seconds: two are read", flacThen (1, 3 * rate, none), Outcome::read, 2 * rate },
        { "open length", flacThen (1, 3 * rate, [] (Bytes& b, auto&) { clearFlacLength (b); }), Outcome::read, 2 * rate },
        { "open length, ends after a whole frame", flacThen (1, rate, [] (Bytes& b, auto& f) { clearFlacLength (b); b.resize (f[5]); }),
          Outcome::read, 5 * 4096 },
        { "junk after", flacThen (2, 24000, [] (Bytes& b, auto&) { const auto junk = randomBytes (1 << 20, 3); b.insert (b.end(), junk.begin(), junk.end()); }),
          Outcome::read, 24000 },
        { "tag, many blocks and a big picture in front", flacThen (1, 24000, [] (Bytes& b, auto&) {
              std::vector<std::pair<int, Bytes>> blocks (2000, { 1, Bytes (3, 0) });
              blocks.push_back ({ 6, randomBytes ((1 << 24) - 1, 5) }); // never parsed: random bytes
              insertMetadata (b, blocks);
              const auto tag = id3WithFooter();
              b.insert (b.begin(), tag.begin(), tag.end()); }),
          Outcome::read, 24000 },
        { "Ogg FLAC", libFlac (24, 2, true), Outcome::read, 24000, true },

        // Frames lost, repeated, cut, garbled or unlike STREAMINFO.
        { "frame missing", flacThen (1, 48000, [] (Bytes& b, auto& f) { b.erase (b.begin() + long (f[3]), b.begin() + long (f[4])); }), Outcome::damaged },
        { "frame duplicated", flacThen (1, 48000, [] (Bytes& b, auto& f) {
              const Bytes frame (b.begin() + long (f[2]), b.begin() + long (f[3])); b.insert (b.begin() + long (f[3]), frame.begin(), frame.end()); }),
          Outcome::damaged },
        { "more channels than frames", flacThen (1, 48000, [] (Bytes& b, auto&) { setFlacChannels (b, 2); }), Outcome::damaged },
        { "fewer channels than frames", flacThen (2, 48000, [] (Bytes& b, auto&) { setFlacChannels (b, 1); }), Outcome::damaged },
        { "rate unlike the frames'", flacThen (1, 48000, [] (Bytes& b, auto&) { // 44100 in 20 bits from byte 18
              b[18] = 0x0a; b[19] = 0xc4; b[20] = static_cast<unsigned char> ((b[20] & 0x0f) | 0x40); }),
          Outcome::damaged },
        { "bits unlike the frames'", flacThen (1, 48000, [] (Bytes& b, auto&) { // 24 - 1 in 5 bits from bit 0 of byte 20
              b[20] |= 0x01; b[21] = static_cast<unsigned char> ((b[21] & 0x0f) | 0x70); }),
          Outcome::damaged },
        { "cut inside a frame", flacThen (1, 48000, [] (Bytes& b, auto& f) { b.resize (f[4] + 100); }), Outcome::damaged },
        { "cut inside a frame, open length", flacThen (1, 48000, [] (Bytes& b, auto& f) { clearFlacLength (b); b.resize (f[4] + 100); }), Outcome::damaged },
        { "cut after a whole frame, length declared", flacThen (1, 48000, [] (Bytes& b, auto& f) { b.resize (f[4]); }), Outcome::damaged },
        { "first frame garbled", flacThen (1, 24000, [] (Bytes& b, auto& f) { for (size_t i = f[0] + 10; i < f[0] + 40; ++i) b[i] ^= 0x55; }), Outcome::damaged },
        { "a million empty metadata blocks", flacThen (1, 24000, [] (Bytes& b, auto&) {
              insertMetadata (b, std::vector<std::pair<int, Bytes>> (1000000, { 1, Bytes() })); }),
          Outcome::damaged },
        { "Ogg FLAC cut", [] (const std::string& path) {
              if (! encodeWithLibFlac (path, 16, 1, 48000, true)) return false;
              auto b = readBytes (path); cutTo (b, 0.6); return writeBytes (path, b); },
          Outcome::damaged, -1, true },
        { "Ogg FLAC, a page damaged", [] (const std::string& path) {
              if (! encodeWithLibFlac (path, 16, 1, 48000, true)) return false;
              auto b = readBytes (path); b[b.size() / 2] ^= 0x20; return writeBytes (path, b); },
          Outcome::damaged, -1, true },
        { "Ogg FLAC, a page missing", [] (const std::string& path) {
              if (! encodeWithLibFlac (path, 16, 1, 3 * rate, true)) return false;
              auto b = readBytes (path);
              const auto pages = oggPageStarts (b); // two header pages, then audio
              if (pages.size() < 6) return false;
              b.erase (b.begin() + long (pages[3]), b.begin() + long (pages[4]));
              return writeBytes (path, b); },
          Outcome::damaged, -1, true },

        // Not FLAC at all.
        { "random bytes", [] (const std::string& path) { return writeBytes (path, randomBytes (5000, 11)); }, Outcome::notItsFormat },
        { "Ogg Vorbis", [] (const std::string& path) { return encode (path, vorbis, rate, 1, 24000); }, Outcome::notItsFormat, -1, true },
    };

    // Three bytes changed in frame 1, 3 or 5: in the frame's body, or in its header with the
    // header's CRC-8 made to fit or left failing. The header of these frames is sync (2 bytes),
    // block size and rate, channels and bits, frame number (1 byte), CRC-8.
    for (size_t frame : { 1, 3, 5 })
        for (const auto& [how, change] : std::vector<std::pair<const char*, std::function<void (Bytes&, size_t)>>> {
                 { "body", [] (Bytes& b, size_t at) { b[at + 100] ^= 1; b[at + 200] ^= 0x40; b[at + 300] ^= 0x08; } },
                 { "header, CRC-8 kept valid", [] (Bytes& b, size_t at) { b[at + 4] ^= 0x02; b[at + 5] = crc8 (&b[at], 5); b[at + 50] ^= 0x10; } },
                 { "header, CRC-8 failing", [] (Bytes& b, size_t at) { b[at + 4] ^= 0x02; b[at + 50] ^= 0x10; b[at + 60] ^= 0x10; } } })
            all.push_back ({ "frame " + std::to_string (frame) + " fails its check: " + how,
                             flacThen (1, 48000, [frame, change = change] (Bytes& b, auto& f) {
                                 if (crc8 (&b[f[frame]], 5) == b[f[frame] + 5]) change (b, f[frame]); }),
                             Outcome::damaged });

    return all;
}

} // namespace

// Legal streams load with the frames they hold up to two seconds; a frame that fails its check,
// is missing, repeated, cut or unlike STREAMINFO makes the stream damaged, whatever follows.
TEST (FlacStream, StreamsComeToWhatTheyShould)
{
    TempDir tmp;

    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        const auto path = tmp[c.name + (c.inOgg ? ".ogg" : ".flac")];
        ASSERT_TRUE (c.make (path));

        const auto start = decodeWithin (path, c.inOgg);
        EXPECT_EQ (start.outcome, c.expect);

        if (c.expect == Outcome::read && c.frames >= 0)
            EXPECT_EQ (static_cast<std::int64_t> (start.mono.size()), c.frames);

        std::filesystem::remove (path);
    }
}

// Files that libsndfile reads give its samples bit for bit, averaged in the same order.
TEST (FlacStream, SamplesAreLibsndfiles)
{
    TempDir tmp;

    for (const auto& [subformat, channels] : { std::pair { SF_FORMAT_PCM_S8, 1 }, { SF_FORMAT_PCM_16, 2 }, { SF_FORMAT_PCM_24, 6 }, { SF_FORMAT_PCM_16, 8 } })
    {
        SCOPED_TRACE (std::to_string (subformat) + ", " + std::to_string (channels) + " channels");
        const auto path = tmp["made.flac"];
        ASSERT_TRUE (encode (path, SF_FORMAT_FLAC | subformat, rate, channels, 30000));

        SF_INFO info {};
        SNDFILE* file = sf_open (path.c_str(), SFM_READ, &info);
        ASSERT_NE (file, nullptr);
        std::vector<float> interleaved (size_t (30000 * channels));
        const auto read = sf_readf_float (file, interleaved.data(), 30000);
        sf_close (file);
        ASSERT_EQ (read, 30000);
        std::vector<float> expected (30000);
        mixToMono (interleaved.data(), 30000, channels, expected.data());

        const auto start = decodeWithin (path, false);
        ASSERT_EQ (start.outcome, Outcome::read);
        EXPECT_EQ (start.numChannels, channels);
        EXPECT_EQ (start.sampleRate, double (rate));
        EXPECT_EQ (start.mono, expected);
    }
}

// 32-bit and Ogg FLAC, which libsndfile does not read, give k / 2^(bits - 1).
TEST (FlacStream, SamplesOfLibFlacsOwnFiles)
{
    TempDir tmp;

    for (const auto& [bits, ogg] : { std::pair { 32, false }, { 32, true }, { 16, true } })
    {
        SCOPED_TRACE (std::to_string (bits) + (ogg ? " bits in Ogg" : " bits"));
        const auto path = tmp["made"];
        ASSERT_TRUE (encodeWithLibFlac (path, bits, 2, 6000, ogg));

        const auto samples = integerSamples (bits, 2, 6000);
        std::vector<float> interleaved;

        for (auto k : samples)
            interleaved.push_back (static_cast<float> (std::ldexp (static_cast<double> (k), 1 - bits)));

        std::vector<float> expected (6000);
        mixToMono (interleaved.data(), 6000, 2, expected.data());

        const auto start = decodeWithin (path, ogg);
        ASSERT_EQ (start.outcome, Outcome::read);
        EXPECT_EQ (start.mono, expected);
    }
}
