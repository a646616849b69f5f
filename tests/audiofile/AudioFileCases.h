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

// The length of the MPEG layer III frame (any version, not free format) whose header is at p,
// or 0 when there is none.
inline size_t mp3FrameLength (const Bytes& b, size_t p)
{
    if (p + 4 > b.size() || b[p] != 0xff || (b[p + 1] & 0xe0) != 0xe0)
        return 0;

    const int version = (b[p + 1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = (b[p + 1] >> 1) & 3;   // 1 layer III
    const int bitrateIndex = b[p + 2] >> 4, rateIndex = (b[p + 2] >> 2) & 3;

    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return 0;

    static const int mpeg1[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
    static const int mpeg2[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
    static const int rates[] = { 44100, 48000, 32000 };
    const size_t rate = size_t (rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2));
    const size_t kbps = size_t (version == 3 ? mpeg1[bitrateIndex] : mpeg2[bitrateIndex]);
    return (version == 3 ? 144 : 72) * 1000 * kbps / rate + ((b[p + 2] >> 1) & 1);
}

// The positions of an MP3 file's frame headers, walked from the first one after its ID3v2 tag.
inline std::vector<size_t> mp3Frames (const Bytes& b)
{
    size_t p = 0;

    if (b.size() > 10 && std::memcmp (b.data(), "ID3", 3) == 0)
        p = 10 + (size_t (b[6] & 0x7f) << 21 | size_t (b[7] & 0x7f) << 14 | size_t (b[8] & 0x7f) << 7 | size_t (b[9] & 0x7f));

    std::vector<size_t> frames;

    for (auto length = mp3FrameLength (b, p); length > 0; p += length, length = mp3FrameLength (b, p))
        frames.push_back (p);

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

// Removes the encoder's information frame (Xing or Info), the first frame of an MP3 file that
// libsndfile wrote, as encoders writing to a pipe leave it out (lame to standard output, lame -t,
// ffmpeg to a pipe, GStreamer without its Xing muxer): the decoder then knows neither the length
// nor the encoder's delay and padding, and every frame plays.
inline void removeInformationFrame (Bytes& b)
{
    const auto frames = mp3Frames (b);
    const auto first = frames.empty() ? size_t (0) : frames.front();
    const auto length = frames.empty() ? size_t (0) : mp3FrameLength (b, first);

    // Its tag follows the frame's side information.
    for (size_t i = first; i + 4 <= first + length && i < first + 64; ++i)
        if (std::memcmp (&b[i], "Xing", 4) == 0 || std::memcmp (&b[i], "Info", 4) == 0)
        {
            b.erase (b.begin() + long (first), b.begin() + long (first + length));
            return;
        }
}

// Encodes a 48 kHz stereo variable-bit-rate MP3 of `frames` of decaying noise (or the given
// signal) with libsndfile, removes its information frame, then changes its bytes.
inline std::function<bool (const std::string&)> mp3WithoutInformationFrame (std::int64_t frames, std::function<void (Bytes&)> change,
                                                                            std::function<float (int, std::int64_t)> signal = {})
{
    return madeThen ([=] (const std::string& path) {
        const auto noise = [] (int ch, std::int64_t i) { return decayingNoise (ch, i, 48000); };

        if (! encode (path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 48000, 2, frames, signal ? signal : noise))
            return false;

        auto b = readBytes (path);
        const auto size = b.size();
        removeInformationFrame (b);
        return b.size() < size && writeBytes (path, b);
    }, std::move (change));
}

// An MP3 file made by `make`, 48 kHz stereo, as the data chunk of a WAV file of format tag 0x55,
// as ffmpeg writes MP3 in WAV; `after`, whole chunks, follows the data chunk.
inline std::function<bool (const std::string&)> mp3InWave (std::function<bool (const std::string&)> make, Bytes after = {})
{
    return [=] (const std::string& path) {
        if (! make (path))
            return false;

        auto b = wave (mpegLayer3Format (2, 48000), readBytes (path));

        if (! after.empty() && b.size() % 2 != 0)
            b.push_back (0); // the data chunk's pad byte

        b.insert (b.end(), after.begin(), after.end());
        const auto riff = static_cast<std::uint32_t> (b.size() - 8);

        for (size_t k = 0; k < 4; ++k)
            b[4 + k] = static_cast<unsigned char> (riff >> (8 * k));

        return writeBytes (path, b);
    };
}

// Half a second of mp3WithoutInformationFrame's stream, then half a second of another MP3
// stream, of the given rate and channels, without its information frame: two streams spliced,
// whose second the decoder does not take for part of the first.
inline std::function<bool (const std::string&)> mp3ThenAnother (int rate, int channels)
{
    return [=] (const std::string& path) {
        if (! encode (path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, rate, channels, rate / 2))
            return false;

        auto second = readBytes (path);
        removeInformationFrame (second);

        if (! mp3WithoutInformationFrame (24000, [] (Bytes&) {}) (path))
            return false;

        auto b = readBytes (path);
        b.insert (b.end(), second.begin(), second.end());
        return writeBytes (path, b);
    };
}

// Rewrites every frame header of a constant-bit-rate MP3 file to the free-format bit rate:
// the frames keep their lengths, which is what free format is when the rate does not change.
inline void toFreeFormat (Bytes& b)
{
    for (auto p : mp3Frames (b))
        b[p + 2] &= 0x0f;
}

// Makes an MP3 file's information frame count itself as well as the frames that follow it, as
// GStreamer's Xing muxer writes it (41 for 40 frames); `withoutLameTag` also clears the LAME tag
// that libsndfile's encoder writes in it and that muxer does not (so the decoder knows neither the
// encoder's delay nor its padding).
inline void countItself (Bytes& b, bool withoutLameTag)
{
    const auto frames = mp3Frames (b);

    if (frames.empty())
        return;

    setInformationFrameCount (b, static_cast<std::uint32_t> (frames.size()));
    const auto end = frames.front() + mp3FrameLength (b, frames.front());

    for (auto i = frames.front(); withoutLameTag && i + 4 <= end; ++i)
        if (std::memcmp (&b[i], "LAME", 4) == 0)
            std::fill (b.begin() + long (i), b.begin() + long (end), 0);
}

// Puts Fraunhofer's information frame, a VBRI frame, in front of an MP3 stream that has none:
// a layer III frame of the first frame's header whose side information is zero (a silent frame
// to a decoder that does not know it), with "VBRI" 32 bytes after the header, then version 1, an
// encoder delay, a quality, the stream's bytes, its frames (counted `more` frames off) and an
// empty table of contents.
inline void addVbriFrame (Bytes& b, int more = 0)
{
    const auto frames = mp3Frames (b);
    const auto length = frames.empty() ? size_t (0) : mp3FrameLength (b, frames.front());

    if (length < 36 + 26)
        return;

    const auto first = frames.front();
    const auto frame = Writer().add (Bytes (b.begin() + long (first), b.begin() + long (first) + 4)).fill (32, 0)
                               .text ("VBRI").be (1, 2).be (1105, 2).be (75, 2).be (b.size() - first + length, 4)
                               .be (frames.size() + size_t (more), 4).be (0, 2).be (1, 2).be (2, 2).be (1, 2).fill (length - 36 - 26, 0).data;
    b.insert (b.begin() + long (first), frame.begin(), frame.end());
}

// Inserts bytes before the MP3 frame at the given share of a file's frames.
inline void insertBeforeFrame (Bytes& b, double share, const Bytes& bytes)
{
    const auto frames = mp3Frames (b);
    const auto at = frames.at (static_cast<size_t> (static_cast<double> (frames.size()) * share));
    b.insert (b.begin() + long (at), bytes.begin(), bytes.end());
}

// Tags that taggers leave at the end of an MP3 file: an APEv2 tag without its header (its items,
// then its footer), a Lyrics3 v2 tag before an ID3v1 tag, and an ID3v2.3 tag of `size` bytes of
// padding.
inline Bytes apeTagWithoutHeader()
{
    const auto item = Writer().le (2, 4).le (0, 4).text ("Title").fill (1, 0).text ("ir").data;
    return Writer().add (item).text ("APETAGEX").le (2000, 4).le (item.size() + 32, 4).le (1, 4).le (0, 4).fill (8, 0);
}

inline Bytes lyrics3ThenId3v1()
{
    const auto lyrics = Writer().text ("LYRICSBEGIN").text ("LYR00005la la").data;
    const auto size = std::to_string (lyrics.size() + 1000000).substr (1);
    return Writer().add (lyrics).text (size.c_str()).text ("LYRICS200").text ("TAG").text ("ir").fill (123, 0);
}

inline Bytes id3v23Tag (size_t size)
{
    return Writer().text ("ID3").le (3, 1).le (0, 2).le ((size >> 21) & 0x7f, 1).le ((size >> 14) & 0x7f, 1).le ((size >> 7) & 0x7f, 1)
                   .le (size & 0x7f, 1).fill (size, 0);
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

// Moves an Ogg file's end-of-stream flag from its last page to an empty page after it, as some
// writers end a stream: with the last page's granule position, or none (-1).
inline void endOnEmptyPage (Bytes& b, bool keepGranule)
{
    auto pages = oggPagesOf (b);

    if (pages.empty())
        return;

    pages.back().flags &= ~4;
    OggPageParts end;
    end.flags = 4;
    end.granule = keepGranule ? pages.back().granule : -1;
    end.serial = pages.back().serial;
    end.sequence = pages.back().sequence + 1;
    pages.push_back (end);
    b = oggFileOf (pages);
}

// An RF64 WAVE file of a format chunk (its body) and a data chunk, their sizes in its ds64 chunk.
inline Bytes rf64Wave (const Bytes& format, const Bytes& data, std::uint64_t frames)
{
    Writer w;
    w.text ("RF64").le (0xffffffff, 4).text ("WAVE").text ("ds64").le (28, 4).le (4 + 36 + 8 + format.size() + 8 + data.size(), 8)
     .le (data.size(), 8).le (frames, 8).le (0, 4).text ("fmt ").le (format.size(), 4).add (format)
     .text ("data").le (0xffffffff, 4).add (data);
    return w.data;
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
    const auto append = [] (Bytes tail) { return [tail] (Bytes& b) { b.insert (b.end(), tail.begin(), tail.end()); }; };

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
        { "no information frame, cut.mp3", mp3WithoutInformationFrame (48000, [] (Bytes& b) {
              const auto frames = mp3Frames (b);
              b.resize (frames[frames.size() * 2 / 3] + 100); }), FileCase::damaged },
        { "another rate midway.mp3", mp3ThenAnother (44100, 2), FileCase::damaged },
        { "one channel after two midway.mp3", mp3ThenAnother (48000, 1), FileCase::damaged },
        { "counts two frames more than follow.mp3", encodedThen (mp3, 48000, 2, 12000, [] (Bytes& b) {
              setInformationFrameCount (b, static_cast<std::uint32_t> (mp3Frames (b).size() + 1)); }), FileCase::damaged },
        { "counts five frames, junk after the sixth.mp3", encodedThen (mp3, 48000, 2, 12000, [] (Bytes& b) {
              setInformationFrameCount (b, 5);
              insertBeforeFrame (b, 0.6, randomBytes (300, 6)); }), FileCase::damaged },
        { "vbri counting two frames more than follow.mp3", mp3WithoutInformationFrame (12000, [] (Bytes& b) { addVbriFrame (b, 2); }),
          FileCase::damaged },
        { "no information frame, junk between two frames.mp3", mp3WithoutInformationFrame (12000, [] (Bytes& b) {
              insertBeforeFrame (b, 0.5, randomBytes (300, 5)); }), FileCase::damaged },
        { "no information frame, 100 KB tag between two frames.mp3", mp3WithoutInformationFrame (12000, [] (Bytes& b) {
              insertBeforeFrame (b, 0.5, id3v23Tag (100000)); }), FileCase::damaged },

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
        { "end-of-stream flag on an empty page.opus", encodedThen (opus, 48000, 1, 24000, [] (Bytes& b) { endOnEmptyPage (b, false); }),
          FileCase::loads, 24000 },
        { "id3v2.4 footer.ogg", encodedThen (vorbis, 48000, 1, 24000, [] (Bytes& b) { const auto tag = id3v24WithFooter(); b.insert (b.begin(), tag.begin(), tag.end()); }),
          FileCase::loads, 24000 },
        // Of a chained file (streams one after another) only the first stream is read.
        { "chained, first stream of 20 samples.ogg", [] (const std::string& path) {
              if (! encode (path, vorbis, 48000, 1, 48000)) return false;
              const auto second = readBytes (path);
              if (! encode (path, vorbis, 48000, 1, 20)) return false;
              auto b = readBytes (path);
              b.insert (b.end(), second.begin(), second.end());
              return writeBytes (path, b); }, FileCase::loads, 20 },
        { "id3v2.4 footer.mp3", encodedThen (mp3, 48000, 2, 72000, [] (Bytes& b) { const auto tag = id3v24WithFooter(); b.insert (b.begin(), tag.begin(), tag.end()); }),
          FileCase::loads, 72000 },
        { "counts five frames.mp3", encodedThen (mp3, 48000, 2, 72000, [] (Bytes& b) { setInformationFrameCount (b, 5); }), FileCase::loads, 72000 },
        { "free format.mp3", [] (const std::string& path) {
              if (! encode (path, mp3, 48000, 2, 72000, {}, SF_BITRATE_MODE_CONSTANT)) return false;
              auto b = readBytes (path);
              toFreeFormat (b);
              return writeBytes (path, b); }, FileCase::loads, 72000 },

        // Variable-bit-rate MP3 without an information frame, whose length libsndfile estimates
        // from the first frame's bit rate (at 1.4 s and 0.5 s here): read to two seconds, and the
        // shorter one to its end, all of its 43 frames of 1152 samples.
        { "no information frame.mp3", mp3WithoutInformationFrame (3 * 48000, [] (Bytes&) {}), FileCase::loads, 96000 },
        { "no information frame, one second.mp3", mp3WithoutInformationFrame (48000, [] (Bytes&) {}), FileCase::loads, 43 * 1152 },

        // A quarter second of that stream (12 frames) followed by what taggers and writers leave
        // at a file's end ends there, all of its frames read.
        { "no information frame, APE tag without header.mp3", mp3WithoutInformationFrame (12000, append (apeTagWithoutHeader())),
          FileCase::loads, 12 * 1152 },
        { "no information frame, Lyrics3 tag.mp3", mp3WithoutInformationFrame (12000, append (lyrics3ThenId3v1())), FileCase::loads, 12 * 1152 },
        { "no information frame, id3v2.4 tag after.mp3", mp3WithoutInformationFrame (12000, append (id3v24WithFooter())),
          FileCase::loads, 12 * 1152 },
        { "no information frame, 5000 zeros after.mp3", mp3WithoutInformationFrame (12000, append (Bytes (5000, 0))), FileCase::loads, 12 * 1152 },

        // An information frame that counts itself as well (GStreamer's Xing muxer, which writes no
        // LAME tag): variable or constant bit rate, shorter or longer than the part used. The 12
        // frames are read, less the decoder's delay of 529 samples and the encoder's of 576 that a
        // LAME tag gives, but not its padding: the count ends the stream past the frames. The long
        // one is 8 kHz mono, quick to encode.
        { "counts itself, a quarter second.mp3", encodedThen (mp3, 48000, 2, 12000, [] (Bytes& b) { countItself (b, true); }), FileCase::loads,
          12 * 1152 - 529 },
        { "counts itself, constant, a quarter second.mp3", madeThen ([] (const std::string& path) {
              return encode (path, mp3, 48000, 2, 12000, {}, SF_BITRATE_MODE_CONSTANT); }, [] (Bytes& b) { countItself (b, false); }),
          FileCase::loads, 12 * 1152 - 576 - 529 },
        { "counts itself, three seconds.mp3", encodedThen (mp3, 8000, 1, 3 * 8000, [] (Bytes& b) { countItself (b, true); }),
          FileCase::loads, 16000 },

        // Fraunhofer's VBRI information frame is left out and its count taken as a Xing frame's:
        // the decoder's delay of 529 samples is left out too.
        { "vbri.mp3", mp3WithoutInformationFrame (12000, [] (Bytes& b) { addVbriFrame (b); }), FileCase::loads, 12 * 1152 - 529 },
        { "vbri, mono.mp3", encodedThen (mp3, 48000, 1, 12000, [] (Bytes& b) { removeInformationFrame (b); addVbriFrame (b); }),
          FileCase::loads, 12 * 1152 - 529 },

        // The same in a WAV file's data chunk (format tag 0x55), read as an .mp3 file's stream:
        // libsndfile would stop at its estimate here too, and with a quiet first half second
        // (frames of a low bit rate) find fewer samples than it estimates and refuse the file; read
        // to its end, 64 frames. A chunk after the data chunk is no part of the stream; a stream
        // cut inside a frame within its data chunk is damaged.
        { "mp3, no information frame.wav", mp3InWave (mp3WithoutInformationFrame (3 * 48000, leaveAsIs)), FileCase::loads, 96000 },
        { "mp3, no information frame, one second.wav", mp3InWave (mp3WithoutInformationFrame (48000, leaveAsIs)), FileCase::loads, 43 * 1152 },
        { "mp3, quiet first half second.wav", mp3InWave (mp3WithoutInformationFrame (72000, leaveAsIs, [] (int ch, std::int64_t i) {
              return i < 24000 ? 0.0f : decayingNoise (ch, i - 24000, 48000); })), FileCase::loads, 64 * 1152 },
        { "mp3, chunk after.wav", mp3InWave (mp3WithoutInformationFrame (48000, leaveAsIs),
                                             Writer().text ("junk").le (1 << 16, 4).add (randomBytes (1 << 16, 7))), FileCase::loads, 43 * 1152 },
        { "mp3 cut inside a frame.wav", mp3InWave (mp3WithoutInformationFrame (48000, [] (Bytes& b) {
              const auto frames = mp3Frames (b);
              b.resize (frames[frames.size() * 2 / 3] + 100); })), FileCase::damaged },
        { "mp3 with information frame.wav", mp3InWave (encodedThen (mp3, 48000, 2, 72000, leaveAsIs)), FileCase::loads, 72000 },
        { "mp3, stray byte after it in the data chunk.wav", mp3InWave (mp3WithoutInformationFrame (12000, append ({ 0x55 }))),
          FileCase::loads, 12 * 1152 },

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

        // Sample encodings that are not read, named by the format chunk whatever the decoder
        // reports (AAC, a sub-format GUID it does not know, IMA ADPCM in RF64, QDesign in AIFC,
        // integers wider than it decodes),
        // against a format chunk too short to name its encoding and a damaged one of an encoding
        // read.
        { "aac.wav", bytesOf (wave (waveFormat (0xff, 1, 48000, 16), pcm16)), FileCase::unsupported },
        { "aac, format chunk of 14 bytes.wav", bytesOf (wave ([] { auto f = waveFormat (0xff, 1, 48000, 16); f.resize (14); return f; }(), pcm16)), FileCase::damaged },
        { "unknown sub-format.wav", bytesOf (wave ([] { auto f = waveFormat (0xfffe, 1, 48000, 16); f.back() ^= 0xff; return f; }(), pcm16)),
          FileCase::unsupported },
        { "ima adpcm in rf64.wav", bytesOf (rf64Wave (Writer().le (0x11, 2).le (1, 2).le (8000, 4).le (4055, 4).le (256, 2).le (4, 2).le (2, 2).le (505, 2),
                                                      Bytes (8 * 256, 0), 8 * 505)), FileCase::unsupported },
        { "qdesign.aifc", bytesOf (aiff (1, 16, samplesAs (16, false, true, 1, 480), 480, "QDM2")), FileCase::unsupported },
        { "64-bit integers.wav", bytesOf (wave (waveFormat (1, 1, 48000, 64), Bytes (8 * 480, 0x35))), FileCase::unsupported },
        { "64-bit integers in rf64.wav", bytesOf (rf64Wave (waveFormat (1, 1, 48000, 64), Bytes (8 * 480, 0x35), 480)), FileCase::unsupported },
        { "16-bit raw.aifc", bytesOf (aiff (1, 16, samplesAs (16, false, true, 1, 480), 480, "raw ")), FileCase::unsupported },
        { "ima adpcm, no samples per block.wav", encodedThen (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 8000, 1, 8000, [] (Bytes& b) {
              const std::string type = "fmt ";
              const auto fmt = size_t (std::search (b.begin(), b.end(), type.begin(), type.end()) - b.begin());
              b.at (fmt + 8 + 18) = b.at (fmt + 8 + 19) = 0; }), FileCase::damaged },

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
        { "no information frame, 1 GB of zeros after.mp3", [] (const std::string& path) {
              return mp3WithoutInformationFrame (12000, [] (Bytes&) {}) (path)
                  && extendWithZeros (path, static_cast<std::int64_t> (std::filesystem::file_size (path)) + (std::int64_t (1) << 30)); },
          FileCase::loads, 12 * 1152 },
    };
}

} // namespace kelm::madefiles
