#pragma once

// Files that users meet: legal ones that other tools read, and damaged ones (cut short,
// bit-rotten, with lying headers or junk behind them), each with what reading it must come to.
// Shared by the reader's own tests and by the tests that load responses into the processor.

#include "MadeAudioFiles.h"

namespace kelm::madefiles
{

struct FileCase
{
    enum Expect { loads, damaged, notItsFormat, unsupported, empty };

    std::string name; // the file name; its extension picks the format
    std::function<bool (const std::string& path)> make;
    Expect expect;
    std::int64_t frames = -1; // frames read when it loads; -1: not checked
};

// Makes a file, then changes its bytes.
inline std::function<bool (const std::string&)> madeThen (std::function<bool (const std::string&)> make,
                                                          std::function<void (Bytes&)> change)
{
    return [=] (const std::string& path) {
        if (! make (path))
            return false;

        auto bytes = readBytes (path);
        change (bytes);
        return writeBytes (path, bytes);
    };
}

// Encodes a file with libsndfile, then changes its bytes.
inline std::function<bool (const std::string&)> encodedThen (int format, int rate, int channels, std::int64_t frames,
                                                             std::function<void (Bytes&)> change)
{
    return madeThen ([=] (const std::string& path) { return encode (path, format, rate, channels, frames); }, std::move (change));
}

// Encodes a 48 kHz FLAC file with libFLAC (32-bit, or inside Ogg), then changes its bytes.
inline std::function<bool (const std::string&)> libFlacThen (int bits, int channels, std::int64_t frames, bool ogg,
                                                             std::function<void (Bytes&)> change)
{
    return madeThen ([=] (const std::string& path) { return encodeWithLibFlac (path, bits, channels, frames, ogg); },
                     std::move (change));
}

// The bytes that a string of hexadecimal digits writes, two to a byte.
inline Bytes fromHex (const char* hex)
{
    Bytes bytes;

    for (; hex[0] != 0 && hex[1] != 0; hex += 2)
        bytes.push_back (static_cast<unsigned char> (std::stoi (std::string (hex, 2), nullptr, 16)));

    return bytes;
}

inline std::function<bool (const std::string&)> bytesOf (Bytes bytes)
{
    return [bytes = std::move (bytes)] (const std::string& path) { return writeBytes (path, bytes); };
}

// Clears the total sample count in a FLAC file's STREAMINFO (36 bits from byte 21 of the file):
// a length left open, as the format allows.
inline void clearFlacLength (Bytes& b)
{
    b[21] &= 0xf0;
    b[22] = b[23] = b[24] = b[25] = 0;
}

// Sets the channel count in a FLAC file's STREAMINFO (3 bits in byte 20 of the file).
inline void setFlacChannels (Bytes& b, int channels)
{
    b[20] = static_cast<unsigned char> ((b[20] & ~0x0e) | ((channels - 1) << 1));
}

// The positions of an MP3 file's frame headers, walked from the first one after its ID3v2 tag.
inline std::vector<size_t> mp3Frames (const Bytes& b)
{
    size_t p = 0;

    if (b.size() > 10 && std::memcmp (b.data(), "ID3", 3) == 0)
        p = 10 + (size_t (b[6] & 0x7f) << 21 | size_t (b[7] & 0x7f) << 14 | size_t (b[8] & 0x7f) << 7 | size_t (b[9] & 0x7f));

    static const int kbps[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
    std::vector<size_t> frames;

    // MPEG-1 layer III at 48 kHz, as the cases below encode.
    while (p + 4 <= b.size() && b[p] == 0xff && (b[p + 1] & 0xe0) == 0xe0 && (b[p + 2] >> 4) < 15)
    {
        frames.push_back (p);
        p += 144 * 1000 * size_t (kbps[b[p + 2] >> 4]) / 48000 + ((b[p + 2] >> 1) & 1);
    }

    return frames;
}

// Sets the frame count of the encoder's information frame (Xing or Info) in an MP3 file's
// first frame.
inline void setInformationFrameCount (Bytes& b, std::uint32_t count)
{
    for (size_t i = 0; i + 12 <= b.size() && i < 64; ++i)
        if (std::memcmp (&b[i], "Xing", 4) == 0 || std::memcmp (&b[i], "Info", 4) == 0)
            for (int k = 0; k < 4; ++k)
                b[i + 8 + size_t (k)] = static_cast<unsigned char> (count >> (8 * (3 - k)));
}

// Rewrites every frame header of a constant-bit-rate MP3 file to the free-format bit rate:
// the frames keep their lengths, which is what free format is when the rate does not change.
inline void toFreeFormat (Bytes& b)
{
    for (auto p : mp3Frames (b))
        b[p + 2] &= 0x0f;
}

// Sets the input-rate field of an Opus file's identification header, on its first page.
inline bool setOpusInputRate (Bytes& b, std::uint32_t rate)
{
    auto pages = oggPagesOf (b);

    if (pages.empty() || pages[0].body.size() < 19)
        return false;

    for (int k = 0; k < 4; ++k)
        pages[0].body[12 + size_t (k)] = static_cast<unsigned char> (rate >> (8 * k));

    b = oggFileOf (pages);
    return true;
}

// Removes the page of an Ogg file at the given share of its pages.
inline void removeOggPage (Bytes& b, double share)
{
    auto pages = oggPagesOf (b);

    if (pages.empty())
        return;

    pages.erase (pages.begin() + static_cast<std::ptrdiff_t> (static_cast<double> (pages.size()) * share));
    b = oggFileOf (pages);
}

inline Bytes randomBytes (size_t n, unsigned seed)
{
    std::mt19937 random (seed);
    Bytes bytes (n);

    for (auto& b : bytes)
        b = static_cast<unsigned char> (random());

    return bytes;
}

inline void cutTo (Bytes& b, double share)
{
    b.resize (static_cast<size_t> (static_cast<double> (b.size()) * share));
}

constexpr int flac16 = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
constexpr int vorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
constexpr int opus = SF_FORMAT_OGG | SF_FORMAT_OPUS;
constexpr int mp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// Files made by a function of their path, as the benchmarks make them too.
inline std::function<bool (const std::string&)> madeBy (std::function<bool (const std::string&, std::int64_t)> make, std::int64_t size)
{
    return [=] (const std::string& path) { return make (path, size); };
}

inline std::function<bool (const std::string&)> madeBy (std::function<bool (const std::string&, int, std::int64_t)> make, int format,
                                                        std::int64_t size)
{
    return [=] (const std::string& path) { return make (path, format, size); };
}

// The cases: small files, quick to make.
inline std::vector<FileCase> fileCases()
{
    const auto pcm16 = samplesAs (16, false, false, 1, 480);
    const auto fmt16 = waveFormat (1, 1, 48000, 16);
    const auto leaveAsIs = [] (Bytes&) {};
    const auto addJunk = [] (Bytes& b) { const auto junk = randomBytes (1 << 20, 7); b.insert (b.end(), junk.begin(), junk.end()); };

    std::vector<FileCase> cases = {
        // Compressed files whose frames lie about their channels, are garbled, cut or followed
        // by junk.
        { "more channels than frames.flac", encodedThen (flac16, 48000, 1, 4800, [] (Bytes& b) { setFlacChannels (b, 2); }), FileCase::damaged },
        { "fewer channels than frames.flac", encodedThen (flac16, 48000, 2, 4800, [] (Bytes& b) { setFlacChannels (b, 1); }), FileCase::damaged },
        { "first frame garbled.flac", encodedThen (flac16, 48000, 1, 24000, [] (Bytes& b) {
              for (size_t i = firstFlacFrame (b) + 10; i < firstFlacFrame (b) + 40; ++i) b[i] ^= 0x55; }), FileCase::damaged },
        { "cut.flac", encodedThen (flac16, 48000, 1, 48000, [] (Bytes& b) { cutTo (b, 0.6); }), FileCase::damaged },
        { "frame fails its check.flac", encodedThen (flac16, 48000, 1, 24000, [] (Bytes& b) {
              const auto frame = flacFrames (b).at (3);
              for (size_t i = frame.start + 40; i < frame.start + 43; ++i) b[i] ^= 0x24; }), FileCase::damaged },
        { "frame missing.flac", encodedThen (flac16, 48000, 1, 24000, [] (Bytes& b) {
              const auto frame = flacFrames (b).at (3);
              b.erase (b.begin() + long (frame.start), b.begin() + long (frame.end)); }), FileCase::damaged },
        { "length unknown.flac", encodedThen (flac16, 48000, 1, 3 * 48000, clearFlacLength), FileCase::loads, 96000 },
        { "junk after.ogg", encodedThen (vorbis, 48000, 2, 72000, addJunk), FileCase::loads, 72000 },
        { "cut.ogg", encodedThen (vorbis, 48000, 2, 72000, [] (Bytes& b) { cutTo (b, 0.6); }), FileCase::damaged },
        { "page damaged.ogg", encodedThen (vorbis, 48000, 2, 72000, [] (Bytes& b) { b[b.size() / 2] ^= 0x20; }), FileCase::damaged },
        { "opus.opus", encodedThen (opus, 48000, 1, 24000, leaveAsIs), FileCase::loads },
        { "garbage headers.mp3", encodedThen (mp3, 48000, 2, 72000, [] (Bytes& b) {
              const auto frames = mp3Frames (b);
              for (size_t i = 2; i < 7 && i < frames.size(); ++i) { b[frames[i]] = 0x12; b[frames[i] + 1] = 0x34; } }), FileCase::damaged },
        { "cut.mp3", encodedThen (mp3, 48000, 2, 72000, [] (Bytes& b) { cutTo (b, 0.6); }), FileCase::damaged },
        { "junk after.mp3", encodedThen (mp3, 48000, 2, 72000, addJunk), FileCase::loads, 72000 },
        { "page missing.ogg", encodedThen (vorbis, 48000, 2, 72000, [] (Bytes& b) { removeOggPage (b, 0.5); }), FileCase::damaged },
        { "header packet among the audio.ogg", encodedThen (vorbis, 48000, 2, 72000, [] (Bytes& b) { markVorbisPacketAsHeader (b, 0.5); }),
          FileCase::damaged },
        { "ogg flac, cut.ogg", libFlacThen (16, 2, 72000, true, [] (Bytes& b) { cutTo (b, 0.6); }), FileCase::damaged },
        { "ogg flac, page missing.ogg", libFlacThen (16, 2, 72000, true, [] (Bytes& b) { removeOggPage (b, 0.5); }), FileCase::damaged },
        { "free format, cut.mp3", [] (const std::string& path) {
              if (! encode (path, mp3, 48000, 2, 72000, {}, SF_BITRATE_MODE_CONSTANT)) return false;
              auto b = readBytes (path);
              const auto frames = mp3Frames (b);
              toFreeFormat (b);
              b.resize (frames[frames.size() / 2] + 100);
              return writeBytes (path, b); }, FileCase::damaged },

        // Legal compressed files: encodings and extensions other tools write, tags and headers
        // that only inform, pictures and other streams' pages before the audio.
        { "a-law.wav", encodedThen (SF_FORMAT_WAV | SF_FORMAT_ALAW, 8000, 1, 8000, leaveAsIs), FileCase::loads, 8000 },
        { "mu-law.wav", encodedThen (SF_FORMAT_WAV | SF_FORMAT_ULAW, 8000, 2, 8000, leaveAsIs), FileCase::loads, 8000 },
        { "ima adpcm.wav", encodedThen (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 8000, 1, 8000, leaveAsIs), FileCase::loads },
        { "ms adpcm.wav", encodedThen (SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 8000, 2, 8000, leaveAsIs), FileCase::loads },
        { "gsm.wav", encodedThen (SF_FORMAT_WAV | SF_FORMAT_GSM610, 8000, 1, 8000, leaveAsIs), FileCase::loads },
        { "mu-law.aifc", encodedThen (SF_FORMAT_AIFF | SF_FORMAT_ULAW, 8000, 1, 8000, leaveAsIs), FileCase::loads, 8000 },
        { "32-bit.flac", libFlacThen (32, 2, 24000, false, leaveAsIs), FileCase::loads, 24000 },
        { "vorbis.oga", encodedThen (vorbis, 48000, 1, 24000, leaveAsIs), FileCase::loads, 24000 },
        { "ogg flac.oga", libFlacThen (16, 2, 24000, true, leaveAsIs), FileCase::loads, 24000 },
        { "input rate 0.opus", encodedThen (opus, 48000, 1, 24000, [] (Bytes& b) { setOpusInputRate (b, 0); }), FileCase::loads, 24000 },
        { "input rate max.opus", encodedThen (opus, 48000, 1, 24000, [] (Bytes& b) { setOpusInputRate (b, 0xffffffff); }), FileCase::loads, 24000 },
        { "picture.opus", madeBy (oggWithPicture, opus, 300000), FileCase::loads, 48000 },
        { "other stream first.ogg", madeBy (oggAfterOtherStream, 300000), FileCase::loads, 48000 },
        { "skeleton first.ogg", [] (const std::string& path) { return oggWithSkeleton (path, vorbis); }, FileCase::loads, 48000 },
        { "skeleton first.opus", [] (const std::string& path) { return oggWithSkeleton (path, opus); }, FileCase::loads, 48000 },
        { "3.5 MB comment.ogg", madeBy (oggWithPicture, vorbis, 3500000 * 3 / 4), FileCase::loads, 48000 },
        { "3.5 MB comment.opus", madeBy (oggWithPicture, opus, 3500000 * 3 / 4), FileCase::loads, 48000 },
        { "first audio page at 4 MiB.ogg", madeBy (oggWithFirstAudioAt, 4 << 20), FileCase::loads, 48000 },
        { "first audio page past 4 MiB.ogg", madeBy (oggWithFirstAudioAt, (4 << 20) + 1), FileCase::damaged },
        { "4 MiB of another stream amid the audio.ogg", madeBy (oggWithOtherStreamAmidAudio, 4 << 20), FileCase::loads, 48000 },
        { "past 4 MiB of another stream amid the audio.ogg", madeBy (oggWithOtherStreamAmidAudio, (4 << 20) + 1), FileCase::damaged },
        { "id3v2.4 footer.mp3", encodedThen (mp3, 48000, 2, 72000, [] (Bytes& b) { const auto tag = id3v24WithFooter(); b.insert (b.begin(), tag.begin(), tag.end()); }),
          FileCase::loads, 72000 },
        { "counts five frames.mp3", encodedThen (mp3, 48000, 2, 72000, [] (Bytes& b) { setInformationFrameCount (b, 5); }), FileCase::loads, 72000 },
        { "free format.mp3", [] (const std::string& path) {
              if (! encode (path, mp3, 48000, 2, 72000, {}, SF_BITRATE_MODE_CONSTANT)) return false;
              auto b = readBytes (path);
              toFreeFormat (b);
              return writeBytes (path, b); }, FileCase::loads, 72000 },

        // Legal WAV and AIFF files: 64-bit floats, sizes left open by writers to pipes, large
        // metadata, empty chunks, 12-bit samples.
        { "float64.wav", bytesOf (wave (waveFormat (3, 1, 48000, 64), samplesAs (64, true, false, 1, 480))), FileCase::loads, 480 },
        { "float64 extensible.wav", bytesOf (wave (waveFormat (0xfffe, 2, 48000, 64), samplesAs (64, true, false, 2, 480))), FileCase::loads, 480 },
        { "fl64.aif", bytesOf (aiff (1, 64, samplesAs (64, true, true, 1, 480), 480, "fl64")), FileCase::loads, 480 },
        { "pipe, open sizes.wav", bytesOf (wave (fmt16, pcm16, {}, 0xffffffff, 0xffffffff)), FileCase::loads, 480 },
        { "pipe, placeholder sizes.wav", bytesOf (wave (fmt16, pcm16, {}, 34, 0xfffffffe)), FileCase::loads, 480 },
        { "pipe, zero sizes.wav", bytesOf (wave (fmt16, pcm16, {}, 0, 0)), FileCase::loads, 480 },
        { "pipe, zero sizes.aif", bytesOf (aiff (1, 16, samplesAs (16, false, true, 1, 480), 0, nullptr, 0, 0, 0)), FileCase::loads, 480 },
        { "pipe, placeholder sizes.aif", bytesOf (aiff (1, 16, samplesAs (16, false, true, 1, 480), 0, nullptr, 0x7f000050, 0x3f800000, 0x7f000008)), FileCase::loads, 480 },
        { "long comment.wav", bytesOf (wave (fmt16, pcm16, Writer().text ("LIST").le (4 + 8 + 20000, 4).text ("INFO").text ("ICMT").le (20000, 4).fill (19999, 'a').fill (1, 0).data)), FileCase::loads, 480 },
        { "broadcast extension.wav", bytesOf (wave (fmt16, pcm16, Writer().text ("bext").le (300000, 4).fill (300000, 0).data)), FileCase::loads, 480 },
        { "empty junk and pad.wav", bytesOf (wave (fmt16, pcm16, Writer().text ("JUNK").le (0, 4).text ("PAD ").le (0, 4).data)), FileCase::loads, 480 },
        { "twelve bits.aif", bytesOf (aiff (1, 12, samplesAs (16, false, true, 1, 480, 4), 480)), FileCase::loads, 480 },
        { "zeros after.wav", madeBy (wavWithZerosAfter, 10 << 20), FileCase::loads, 24000 },
        { "zeros after.aif", madeBy (aiffWithZerosAfter, 10 << 20), FileCase::loads, 24000 },
        { "10000 empty chunks first.wav", madeBy (wavWithEmptyChunks, 10000), FileCase::loads, 4800 },

        // The limits, at them and one past: chunks before the audio (the format chunk and empty
        // ones), FLAC metadata blocks, sample rates and channels.
        { "16384 chunks before the audio.wav", madeBy (wavWithEmptyChunks, 16383), FileCase::loads, 4800 },
        { "16385 chunks before the audio.wav", madeBy (wavWithEmptyChunks, 16384), FileCase::damaged },
        { "10000 metadata blocks.flac", madeBy (flacWithMetadataBlocks, 10000), FileCase::loads, 24000 },
        { "10001 metadata blocks.flac", madeBy (flacWithMetadataBlocks, 10001), FileCase::damaged },
        { "1000 Hz.wav", bytesOf (wave (waveFormat (1, 1, 1000, 16), pcm16)), FileCase::loads, 480 },
        { "999 Hz.wav", bytesOf (wave (waveFormat (1, 1, 999, 16), pcm16)), FileCase::unsupported },
        { "768000 Hz.wav", bytesOf (wave (waveFormat (1, 1, 768000, 16), pcm16)), FileCase::loads, 480 },
        { "768001 Hz.wav", bytesOf (wave (waveFormat (1, 1, 768001, 16), pcm16)), FileCase::unsupported },
        { "64 channels.wav", bytesOf (wave (waveFormat (1, 64, 48000, 16), samplesAs (16, false, false, 64, 480))), FileCase::loads, 480 },
        { "65 channels.wav", bytesOf (wave (waveFormat (1, 65, 48000, 16), samplesAs (16, false, false, 65, 480))), FileCase::unsupported },

        // Files that are not of their extension's format, cut short, or too short.
        { "flac inside.wav", encodedThen (flac16, 48000, 1, 4800, leaveAsIs), FileCase::notItsFormat },
        { "text.mp3", bytesOf (Writer().text ("not a sound file, only a text with a name that says it is one\n").data), FileCase::notItsFormat },

        // Files the fuzzer made: an RF64 file without its ds64 chunk, on whose chunks the decoder
        // looped for good, and an Ogg Vorbis file with a damaged header named .mp3, which the
        // decoder took for Ogg and leaked on.
        { "rf64 without ds64.wav", bytesOf (fromHex ("524636345c030000574156454c495354ff0100000000001ff7ffffff03ffffff000000ffffffffdfffffff"
                                                     "ff03efffff00000000008000a1072304006935ffffffff050000000000005555000000000000a1aeaea6"
                                                     "ae23ffffffffffffffdfffffffff03ffffff000000ffffff5555554555553055000000000000000000")),
          FileCase::damaged },
        { "ogg inside.mp3", bytesOf (fromHex ("4f67675300020000000000000000e4816e040000000051edd7f3011e01766f72626973000000000180bb"
                                              "000000000000f04f010000000000b8014f0000000000000000000000000000000000000000a54549656e2729")),
          FileCase::notItsFormat },
        { "data cut.wav", bytesOf (wave (fmt16, pcm16, {}, 36 + 4000, 4000)), FileCase::damaged },
        { "seven samples.wav", bytesOf (wave (fmt16, samplesAs (16, false, false, 1, 7))), FileCase::empty },
    };

    return cases;
}

// Ten minutes at 8 kHz of each compressed format, one without its length in its header: only
// the first two seconds are read.
inline std::vector<FileCase> longFileCases()
{
    std::vector<FileCase> cases;

    for (const auto& [name, format] : { std::pair { "ten minutes.flac", flac16 }, { "ten minutes.ogg", vorbis }, { "ten minutes.mp3", mp3 } })
        cases.push_back ({ name, encodedThen (format, 8000, 1, 600 * 8000, [] (Bytes&) {}), FileCase::loads, 16000 });

    cases.push_back ({ "ten minutes, length unknown.flac", encodedThen (flac16, 8000, 1, 600 * 8000, clearFlacLength), FileCase::loads, 16000 });
    return cases;
}

// Files whose size is in what comes before or after the audio: each must be refused or loaded
// at once, whatever that size. Big, or sparse on disk.
inline std::vector<FileCase> bigFileCases()
{
    return {
        { "1 GB of zeros after.wav", madeBy (wavWithZerosAfter, std::int64_t (1) << 30), FileCase::loads, 24000 },
        { "million empty chunks first.wav", madeBy (wavWithEmptyChunks, 1 << 20), FileCase::damaged },
        { "40 MB picture.ogg", madeBy (oggWithPicture, vorbis, 40 << 20), FileCase::damaged },
        { "40 MB picture.opus", madeBy (oggWithPicture, opus, 40 << 20), FileCase::damaged },
        { "200 MB of another stream first.ogg", madeBy (oggAfterOtherStream, 200 << 20), FileCase::damaged },
        { "ended early, 200 MB of another stream after.ogg", madeBy (oggEndedEarlyThenOtherStream, 200 << 20), FileCase::damaged },
        { "cut, 1 GB of zeros after.ogg", madeBy (cutIntoZeros, vorbis, std::int64_t (1) << 30), FileCase::damaged },
        { "cut, 1 GB of zeros after.opus", madeBy (cutIntoZeros, opus, std::int64_t (1) << 30), FileCase::damaged },
        { "cut, 1 GB of zeros after.flac", madeBy (cutIntoZeros, flac16, std::int64_t (1) << 30), FileCase::damaged },
        { "cut, 1 GB of zeros after.mp3", madeBy (cutIntoZeros, mp3, std::int64_t (1) << 30), FileCase::damaged },
    };
}

} // namespace kelm::madefiles
