/*
 * Checks the FLAC decoder, decodeFlacStart, against files built on the spot in a temp folder. Each
 * case writes a file, decodes it under a time limit, and compares the outcome with the expected
 * one; for read cases it also compares the count of mono samples. flacThen builds most damaged
 * cases: it encodes, finds the frame boundaries with flacFrames, then hands them to a lambda that
 * edits the bytes. Two more tests compare the decoded samples exactly with libsndfile's own
 * mixdown, or with the scaled integers given to libFLAC.
 */
#include "AudioFileCases.h"
#include "FlacStream.h"
#include "ReadPlan.h"

#include <gtest/gtest.h>

#include <fcntl.h>

using namespace kelm::audiofile;
using namespace kelm::madefiles;

namespace
{

constexpr int rate = 48000;

// Opens the file by descriptor and takes its size from fstat. If opening or fstat fails, the
// default-constructed FileStart comes back, and the case then fails on its outcome. A hang is
// reported as a non-fatal failure, so the caller still gets a result.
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

// Metadata blocks put behind STREAMINFO, which stays first; the last one ends the metadata
// when STREAMINFO did.
void insertMetadata (Bytes& b, std::vector<std::pair<int, Bytes>> blocks)
{
    // Byte 4 is the header byte of STREAMINFO, the first metadata block after "fLaC", and its 0x80
    // bit marks the last metadata block.
    const bool streamInfoWasLast = (b[4] & 0x80) != 0;
    b[4] &= 0x7f;
    Writer w;

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const bool last = streamInfoWasLast && i + 1 == blocks.size();
        // Each block header is one byte of type and last flag, then a 24-bit big-endian body
        // length, then the body.
        w.be (static_cast<std::uint64_t> (blocks[i].first | (last ? 0x80 : 0)), 1).be (blocks[i].second.size(), 3).add (blocks[i].second);
    }

    // Offset 42 is 4 bytes of "fLaC", 4 of block header and 34 of STREAMINFO body, so the blocks
    // land right behind STREAMINFO.
    b.insert (b.begin() + 42, w.data.begin(), w.data.end());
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

        auto bytes = readBytes (path);
        const auto frameSpans = flacFrames (bytes);

        // At least six frames are needed because cases index up to f[5]. The last frame must end
        // the file so the bounds cover every byte; at 4096 samples a frame, 24000 samples give 6
        // frames.
        if (frameSpans.size() < 6 || frameSpans.back().end != bytes.size())
            return false;

        // Where each frame starts, and where the last one ends.
        std::vector<size_t> bounds;
        for (const auto frame : frameSpans)
            bounds.push_back (frame.start);
        // bounds holds one entry more than there are frames, so frame i spans f[i] to f[i + 1].
        bounds.push_back (frameSpans.back().end);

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

    // Cut lengths follow from 4096-sample frames. For example, resizing to f[5] keeps frames 0 to
    // 4, which is 5 * 4096 = 20480 samples. With the length field cleared that is a read stream;
    // with the length declared, a cut at a frame edge is damaged.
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
              // 2000 blocks of type 1 with 3 zero bytes each: 7 bytes apiece, 14000 bytes in all.
              std::vector<std::pair<int, Bytes>> blocks (2000, { 1, Bytes (3, 0) });
              // (1 << 24) - 1 is the largest length the 24-bit field can hold.
              blocks.push_back ({ 6, randomBytes ((1 << 24) - 1, 5) }); // never parsed: random bytes
              insertMetadata (b, blocks);
              // The tag goes in only after insertMetadata, because insertMetadata edits fixed
              // offsets that assume "fLaC" sits at byte 0.
              const auto tag = id3v24WithFooter();
              b.insert (b.begin(), tag.begin(), tag.end()); }),
          Outcome::read, 24000 },
        { "Ogg FLAC", libFlac (24, 2, true), Outcome::read, 24000, true },

        // Frames lost, repeated, cut, garbled or unlike STREAMINFO.
        { "frame missing", flacThen (1, 48000, [] (Bytes& b, auto& f) { b.erase (b.begin() + long (f[3]), b.begin() + long (f[4])); }), Outcome::damaged },
        { "frame duplicated", flacThen (1, 48000, [] (Bytes& b, auto& f) {
              // Copies frame 2 and inserts the copy right after it, so the same frame, with the
              // same frame number, appears twice in a row.
              const Bytes frame (b.begin() + long (f[2]), b.begin() + long (f[3])); b.insert (b.begin() + long (f[3]), frame.begin(), frame.end()); }),
          Outcome::damaged },
        { "more channels than frames", flacThen (1, 48000, [] (Bytes& b, auto&) { setFlacChannels (b, 2); }), Outcome::damaged },
        { "fewer channels than frames", flacThen (2, 48000, [] (Bytes& b, auto&) { setFlacChannels (b, 1); }), Outcome::damaged },
        { "rate unlike the frames'", flacThen (1, 48000, [] (Bytes& b, auto&) { // 44100 in 20 bits from byte 18
              // Byte 18 follows the 8 bytes before the STREAMINFO body and the 10 bytes of its
              // block-size and frame-size fields. The low nibble of byte 20 is kept because those
              // bits belong to channels and bits.
              b[18] = 0x0a; b[19] = 0xc4; b[20] = static_cast<unsigned char> ((b[20] & 0x0f) | 0x40); }),
          Outcome::damaged },
        { "bits unlike the frames'", flacThen (1, 48000, [] (Bytes& b, auto&) { // 24 - 1 in 5 bits from bit 0 of byte 20
              // The 5-bit field starts 23 bits after byte 18. 24 - 1 = 23 is 10111: the top 1 sets
              // bit 0 of byte 20, and 0111 fills the top nibble of byte 21.
              b[20] |= 0x01; b[21] = static_cast<unsigned char> ((b[21] & 0x0f) | 0x70); }),
          Outcome::damaged },
        { "cut inside a frame", flacThen (1, 48000, [] (Bytes& b, auto& f) { b.resize (f[4] + 100); }), Outcome::damaged },
        { "cut inside a frame, open length", flacThen (1, 48000, [] (Bytes& b, auto& f) { clearFlacLength (b); b.resize (f[4] + 100); }), Outcome::damaged },
        { "cut after a whole frame, length declared", flacThen (1, 48000, [] (Bytes& b, auto& f) { b.resize (f[4]); }), Outcome::damaged },
        { "first frame garbled", flacThen (1, 24000, [] (Bytes& b, auto& f) { for (size_t i = f[0] + 10; i < f[0] + 40; ++i) b[i] ^= 0x55; }), Outcome::damaged },
        { "a million empty metadata blocks", flacThen (1, 24000, [] (Bytes& b, auto&) {
              // A million 4-byte headers with empty bodies put 4,000,000 bytes between STREAMINFO
              // and the audio.
              insertMetadata (b, std::vector<std::pair<int, Bytes>> (1000000, { 1, Bytes() })); }),
          Outcome::damaged },
        { "Ogg FLAC cut", [] (const std::string& path) {
              if (! encodeWithLibFlac (path, 16, 1, 48000, true)) return false;
              auto b = readBytes (path); cutTo (b, 0.6); return writeBytes (path, b); },
          Outcome::damaged, -1, true },
        { "Ogg FLAC, a page damaged", [] (const std::string& path) {
              if (! encodeWithLibFlac (path, 16, 1, 48000, true)) return false;
              // Flips one bit halfway through the file, which lands inside an audio page while the
              // page headers stay in place.
              auto b = readBytes (path); b[b.size() / 2] ^= 0x20; return writeBytes (path, b); },
          Outcome::damaged, -1, true },
        { "Ogg FLAC, a page missing", [] (const std::string& path) {
              if (! encodeWithLibFlac (path, 16, 1, 3 * rate, true)) return false;
              auto pages = oggPagesOf (readBytes (path)); // two header pages, then audio
              // Six pages or more ensure audio pages remain on both sides of the removed one.
              if (pages.size() < 6) return false;
              // Page 3 is the second audio page. The later pages keep their old sequence numbers,
              // so a gap shows. oggFileOf recomputes every checksum, so only the page's absence is
              // wrong.
              pages.erase (pages.begin() + 3);
              return writeBytes (path, oggFileOf (pages)); },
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
                 { "header, CRC-8 kept valid", [] (Bytes& b, size_t at) { b[at + 4] ^= 0x02; b[at + 5] = static_cast<unsigned char> (flacCrc (&b[at], 5, 8, 0x07)); b[at + 50] ^= 0x10; } },
                 { "header, CRC-8 failing", [] (Bytes& b, size_t at) { b[at + 4] ^= 0x02; b[at + 50] ^= 0x10; b[at + 60] ^= 0x10; } } })
            all.push_back ({ "frame " + std::to_string (frame) + " fails its check: " + how,
                             flacThen (1, 48000, [frame, change = change] (Bytes& b, auto& f) {
                                 // The edit is made only when the CRC-8 over the first 5 bytes
                                 // equals byte 5, which confirms the 5-byte header layout the
                                 // offsets assume. XOR 0x02 on byte 4 turns frame number 1 into 3,
                                 // 3 into 1 and 5 into 7.
                                 if (flacCrc (&b[f[frame]], 5, 8, 0x07) == b[f[frame] + 5]) change (b, f[frame]); }),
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
        // The extension follows the container, so Ogg cases end in .ogg.
        const auto path = tmp[c.name + (c.inOgg ? ".ogg" : ".flac")];
        // A case whose file cannot be built stops the whole test, rather than being judged on a
        // missing file.
        ASSERT_TRUE (c.make (path));

        const auto start = decodeWithin (path, c.inOgg);
        EXPECT_EQ (start.outcome, c.expect);

        // The sample count is checked only for read cases that give one, since frames stays -1
        // otherwise.
        if (c.expect == Outcome::read && c.frames >= 0)
            EXPECT_EQ (static_cast<std::int64_t> (start.mono.size()), c.frames);

        // Each file is removed before the next case, so large ones such as the 16 MiB picture case
        // do not pile up.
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
        // 30000 frames make seven full 4096-sample FLAC frames and a short eighth one.
        ASSERT_TRUE (encode (path, SF_FORMAT_FLAC | subformat, rate, channels, 30000));

        SF_INFO info {};
        SNDFILE* file = sf_open (path.c_str(), SFM_READ, &info);
        ASSERT_NE (file, nullptr);
        std::vector<float> interleaved (size_t (30000 * channels));
        // sf_readf_float counts frames, not samples, which is why 30000 is compared with read.
        const auto read = sf_readf_float (file, interleaved.data(), 30000);
        sf_close (file);
        ASSERT_EQ (read, 30000);
        std::vector<float> expected (30000);
        mixToMono (interleaved.data(), 30000, channels, expected.data());

        const auto start = decodeWithin (path, false);
        ASSERT_EQ (start.outcome, Outcome::read);
        EXPECT_EQ (start.numChannels, channels);
        EXPECT_EQ (start.sampleRate, double (rate));
        // Exact float comparison: the decoder must match libsndfile's scaling and channel
        // averaging bit for bit.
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

        // integerSamples is deterministic, so this gives the same integers encodeWithLibFlac
        // passed to the encoder.
        const auto samples = integerSamples (bits, 2, 6000);
        std::vector<float> interleaved;

        // ldexp by 1 - bits divides by 2^(bits - 1). For example, with 16 bits, k = 16384 gives
        // 0.5. With 32 bits, the cast to float rounds the quotient.
        for (auto k : samples)
            interleaved.push_back (static_cast<float> (std::ldexp (static_cast<double> (k), 1 - bits)));

        std::vector<float> expected (6000);
        mixToMono (interleaved.data(), 6000, 2, expected.data());

        const auto start = decodeWithin (path, ogg);
        ASSERT_EQ (start.outcome, Outcome::read);
        EXPECT_EQ (start.mono, expected);
    }
}
