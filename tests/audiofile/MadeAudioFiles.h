#pragma once

// Audio files made by the tests, without JUCE: well-formed files of every format the reader
// takes, encoded with libsndfile (and with libFLAC where libsndfile writes no such file), and
// byte-level changes that make them damaged, or legal in ways that writers to pipes and other
// tools produce.

#include "../../processor/audiofile/OggPages.h"
#include "../support/ReturnsWithin.h"

#include <FLAC/stream_encoder.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kelm::madefiles
{

using Bytes = std::vector<unsigned char>;

// A fresh folder below the system temp folder, deleted with the object; unique across the
// processes that the test runner starts at once.
struct TempDir
{
    TempDir()
    {
        std::random_device seed;
        path = std::filesystem::temp_directory_path()
             / ("kelm-files-" + std::to_string (::getpid()) + "-" + std::to_string (seed()));
        std::filesystem::create_directories (path);
    }

    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }

    std::string operator[] (const std::string& name) const { return (path / name).string(); }

    std::filesystem::path path;
};

inline Bytes readBytes (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return Bytes (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
}

inline bool writeBytes (const std::string& path, const Bytes& bytes)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    return static_cast<bool> (out);
}

// A decaying, slightly noisy signal that differs between channels and is never silent for
// long, so that lossy encoders keep it and every frame of a file carries sound.
inline float madeSample (int ch, std::int64_t i, int rate)
{
    const double t = static_cast<double> (i) / rate;
    const double decay = 0.2 + 0.6 * std::exp (-3.0 * std::fmod (t, 0.5));
    return static_cast<float> (decay * std::sin (2.0 * M_PI * (220.0 + 110.0 * ch) * t + 0.3 * std::sin (7.0 * t)));
}

// White noise that decays by 20 dB a second, different in each channel: a room's reverb tail.
// A variable-bit-rate MP3 encoder spends the most bits on its loud start.
inline float decayingNoise (int ch, std::int64_t i, int rate)
{
    auto x = static_cast<std::uint32_t> (i * 2 + ch) * 2654435761u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    const double white = static_cast<double> (x >> 8) / 16777216.0 - 0.5;
    return static_cast<float> (std::pow (10.0, -static_cast<double> (i) / rate) * white);
}

// Encodes frames of madeSample (or the given signal) with libsndfile in the given format, e.g.
// SF_FORMAT_FLAC | SF_FORMAT_PCM_16 or SF_FORMAT_OGG | SF_FORMAT_VORBIS; bitrateMode, when not
// -1, is one of libsndfile's SF_BITRATE_MODE_* (MP3 is variable unless told otherwise).
inline bool encode (const std::string& path, int format, int rate, int channels, std::int64_t frames,
                    std::function<float (int, std::int64_t)> signal = {}, int bitrateMode = -1)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open (path.c_str(), SFM_WRITE, &info);

    if (file == nullptr)
        return false;

    // libsndfile's MP3 encoder answers 0 here on success; its error state tells.
    if (bitrateMode >= 0)
        sf_command (file, SFC_SET_BITRATE_MODE, &bitrateMode, sizeof (bitrateMode));

    if (sf_error (file) != SF_ERR_NO_ERROR)
    {
        sf_close (file);
        return false;
    }

    constexpr std::int64_t block = 4096;
    std::vector<float> buffer (static_cast<size_t> (block * channels));
    bool ok = true;

    for (std::int64_t start = 0; start < frames && ok; start += block)
    {
        const auto n = std::min (block, frames - start);

        for (std::int64_t i = 0; i < n; ++i)
            for (int ch = 0; ch < channels; ++ch)
                buffer[static_cast<size_t> (i * channels + ch)] = signal ? signal (ch, start + i) : madeSample (ch, start + i, rate);

        ok = sf_writef_float (file, buffer.data(), n) == n;
    }

    return sf_close (file) == 0 && ok;
}

// madeSample at 48 kHz as integers of the given width (full scale less one step), interleaved.
inline std::vector<FLAC__int32> integerSamples (int bits, int channels, std::int64_t frames)
{
    std::vector<FLAC__int32> samples;
    const double scale = std::ldexp (1.0, bits - 1) - 1.0;

    for (std::int64_t i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            samples.push_back (static_cast<FLAC__int32> (std::floor (madeSample (ch, i, 48000) * scale)));

    return samples;
}

// Encodes those integers at 48 kHz with libFLAC's own encoder, natively or in Ogg: libsndfile
// writes neither 32-bit FLAC nor Ogg FLAC.
inline bool encodeWithLibFlac (const std::string& path, int bits, int channels, std::int64_t frames, bool ogg)
{
    std::unique_ptr<FLAC__StreamEncoder, void (*) (FLAC__StreamEncoder*)> encoder (FLAC__stream_encoder_new(), FLAC__stream_encoder_delete);
    const auto samples = integerSamples (bits, channels, frames);

    bool ok = encoder != nullptr
           && FLAC__stream_encoder_set_channels (encoder.get(), static_cast<unsigned> (channels))
           && FLAC__stream_encoder_set_bits_per_sample (encoder.get(), static_cast<unsigned> (bits))
           && FLAC__stream_encoder_set_sample_rate (encoder.get(), 48000)
           && FLAC__stream_encoder_set_streamable_subset (encoder.get(), bits <= 24)
           && FLAC__stream_encoder_set_total_samples_estimate (encoder.get(), static_cast<FLAC__uint64> (frames))
           && (ogg ? FLAC__stream_encoder_init_ogg_file (encoder.get(), path.c_str(), nullptr, nullptr)
                   : FLAC__stream_encoder_init_file (encoder.get(), path.c_str(), nullptr, nullptr)) == FLAC__STREAM_ENCODER_INIT_STATUS_OK
           && FLAC__stream_encoder_process_interleaved (encoder.get(), samples.data(), static_cast<unsigned> (frames));
    return encoder != nullptr && FLAC__stream_encoder_finish (encoder.get()) && ok;
}

// Bytes of a hand-made file, written field by field in either byte order.
struct Writer
{
    Bytes data;

    // Byte by byte: GCC 12 wrongly warns of an overflow when a range of chars is inserted here.
    Writer& text (const char* s) { for (; *s != 0; ++s) data.push_back (static_cast<unsigned char> (*s)); return *this; }
    Writer& le (std::uint64_t v, int n) { for (int i = 0; i < n; ++i) data.push_back (static_cast<unsigned char> (v >> (8 * i))); return *this; }
    Writer& be (std::uint64_t v, int n) { for (int i = n - 1; i >= 0; --i) data.push_back (static_cast<unsigned char> (v >> (8 * i))); return *this; }
    Writer& fill (size_t n, unsigned char c) { data.insert (data.end(), n, c); return *this; }
    Writer& put (std::uint64_t v, int n, bool bigEndian) { return bigEndian ? be (v, n) : le (v, n); }
    Writer& add (const Bytes& more) { data.insert (data.end(), more.begin(), more.end()); return *this; }
    operator Bytes() const { return data; }
};

// A RIFF/WAVE file of a format chunk, extra chunks (whole, as bytes) and a data chunk, with the
// RIFF and data size fields given (-1: the true sizes).
inline Bytes wave (const Bytes& format, const Bytes& data, const Bytes& extraChunks = {},
                   std::int64_t riffField = -1, std::int64_t dataField = -1)
{
    Writer body;
    body.text ("WAVE").text ("fmt ").le (format.size(), 4).add (format).add (extraChunks)
        .text ("data").le (static_cast<std::uint64_t> (dataField >= 0 ? dataField : static_cast<std::int64_t> (data.size())), 4).add (data);
    Writer file;
    file.text ("RIFF").le (static_cast<std::uint64_t> (riffField >= 0 ? riffField : static_cast<std::int64_t> (body.data.size())), 4).add (body.data);
    return file.data;
}

// The body of a WAV format chunk: tag 1 (integer PCM), 3 (float) or 0xfffe (extensible, with
// the matching subformat).
inline Bytes waveFormat (int tag, int channels, std::uint32_t rate, int bits)
{
    const auto align = static_cast<std::uint32_t> (channels * bits / 8);
    Writer w;
    w.le (static_cast<std::uint64_t> (tag), 2).le (static_cast<std::uint64_t> (channels), 2).le (rate, 4).le (rate * align, 4).le (align, 2).le (static_cast<std::uint64_t> (bits), 2);

    if (tag == 0xfffe)
        w.le (22, 2).le (static_cast<std::uint64_t> (bits), 2).le (0, 4).le (bits > 32 || bits == 32 ? 3 : 1, 2)
         .add ({ 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 });

    return w.data;
}

// The body of a WAV format chunk for MPEG layer III (tag 0x55), as ffmpeg writes it: the fixed
// fields (no average rate, bits or alignment to speak of) and MPEGLAYER3WAVEFORMAT's 12 bytes:
// ID 1 (MPEG), flags 2 (padding off), a block of 1152 bytes, one frame a block, a codec delay of
// 1393 samples.
inline Bytes mpegLayer3Format (int channels, std::uint32_t rate)
{
    return Writer().le (0x55, 2).le (static_cast<std::uint64_t> (channels), 2).le (rate, 4).le (0, 4).le (1152, 2).le (0, 2)
                   .le (12, 2).le (1, 2).le (2, 4).le (1152, 2).le (1, 2).le (1393, 2);
}

// A FORM/AIFF file (or AIFC with the compression type given) of a COMM and an SSND chunk and
// extra chunks between them, with the FORM, frame count and SSND size fields given (-1: true).
inline Bytes aiff (int channels, int bits, const Bytes& samples, std::uint32_t frames, const char* compression = nullptr,
                   std::int64_t formField = -1, std::int64_t framesField = -1, std::int64_t soundField = -1,
                   const Bytes& extraChunks = {})
{
    Writer comm;
    comm.be (static_cast<std::uint64_t> (channels), 2).be (static_cast<std::uint64_t> (framesField >= 0 ? framesField : frames), 4)
        .be (static_cast<std::uint64_t> (bits), 2).be (0x400e, 2).be (0xbb800000, 4).be (0, 4); // 48000 as an 80-bit float

    if (compression != nullptr)
        comm.text (compression).be (0, 1).be (0, 1);

    Writer body;
    body.text (compression != nullptr ? "AIFC" : "AIFF");

    if (compression != nullptr)
        body.text ("FVER").be (4, 4).be (0xa2805140, 4);

    body.text ("COMM").be (comm.data.size(), 4).add (comm.data).add (extraChunks)
        .text ("SSND").be (static_cast<std::uint64_t> (soundField >= 0 ? soundField : static_cast<std::int64_t> (samples.size() + 8)), 4)
        .be (0, 4).be (0, 4).add (samples);
    Writer file;
    file.text ("FORM").be (static_cast<std::uint64_t> (formField >= 0 ? formField : static_cast<std::int64_t> (body.data.size())), 4).add (body.data);
    return file.data;
}

// Samples of madeSample as little- or big-endian integers of 8 to 32 bits (8-bit little-endian
// ones unsigned, as in WAV), or as 32 or 64-bit floats; `shift` leaves the low bits clear (a
// 12-bit AIFF keeps its samples in 16-bit words).
inline Bytes samplesAs (int bits, bool isFloat, bool bigEndian, int channels, int frames, int shift = 0)
{
    Writer w;

    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
        {
            const double x = madeSample (ch, i, 48000);
            std::uint64_t v;

            if (isFloat && bits == 64)
                std::memcpy (&v, &x, 8);
            else if (isFloat)
            {
                const auto f = static_cast<float> (x);
                std::uint32_t u;
                std::memcpy (&u, &f, 4);
                v = u;
            }
            else
            {
                const auto scale = std::ldexp (1.0, bits - 1 - shift);
                auto s = static_cast<std::int64_t> (std::floor (x * (scale - 1)));
                s *= std::int64_t (1) << shift;
                v = static_cast<std::uint64_t> (bits == 8 && ! bigEndian ? s + 128 : s);
            }

            if (bigEndian)
                w.be (v, bits / 8);
            else
                w.le (v, bits / 8);
        }

    return w.data;
}

// Makes the file `size` bytes long; bytes past its old end are a hole that reads as zeros and
// takes no space on disk.
inline bool extendWithZeros (const std::string& path, std::int64_t size)
{
    return ::truncate (path.c_str(), static_cast<off_t> (size)) == 0;
}

// Half a second of a 16-bit mono WAV, then `zeros` bytes of zeros (sparse on disk) that the
// RIFF size takes in, as in a file whose writer reserved room it never used.
inline bool wavWithZerosAfter (const std::string& path, std::int64_t zeros)
{
    auto bytes = wave (waveFormat (1, 1, 48000, 16), samplesAs (16, false, false, 1, 24000));
    const auto total = static_cast<std::int64_t> (bytes.size()) + zeros;
    const auto riff = static_cast<std::uint64_t> (std::min<std::int64_t> (total - 8, 0xffffffff));

    for (int i = 0; i < 4; ++i)
        bytes[4 + static_cast<size_t> (i)] = static_cast<unsigned char> (riff >> (8 * i));

    return writeBytes (path, bytes) && extendWithZeros (path, total);
}

// The same for an AIFF, whose FORM size takes in the zeros.
inline bool aiffWithZerosAfter (const std::string& path, std::int64_t zeros)
{
    const auto sound = samplesAs (16, false, true, 1, 24000);
    const auto length = aiff (1, 16, sound, 24000).size();
    const auto total = static_cast<std::int64_t> (length) + zeros;
    return writeBytes (path, aiff (1, 16, sound, 24000, nullptr, std::min<std::int64_t> (total - 8, 0xffffffff)))
        && extendWithZeros (path, total);
}

// A 16-bit mono WAV with `count` empty JUNK chunks between its format and data chunks.
inline bool wavWithEmptyChunks (const std::string& path, std::int64_t count)
{
    Writer junk;
    for (std::int64_t i = 0; i < count; ++i)
        junk.text ("JUNK").le (0, 4);

    return writeBytes (path, wave (waveFormat (1, 1, 48000, 16), samplesAs (16, false, false, 1, 4800), junk.data));
}

// One Ogg page's fields and body; its lacing values are made from `packetEnds`.
struct OggPageParts
{
    unsigned char flags = 0; // 1 continued packet, 2 first page of a stream, 4 last page
    std::int64_t granule = 0;
    std::uint32_t serial = 0;
    std::uint32_t sequence = 0;
    std::vector<unsigned char> lacing;
    Bytes body;
};

// A span of bytes: an Ogg page, a FLAC frame.
struct ByteSpan
{
    size_t start, end;
};

// The end of the Ogg page at p as its header gives its length, or 0 when there is no capture
// pattern at p or the page is not whole.
inline size_t oggPageEnd (const Bytes& b, size_t p)
{
    if (p + 27 > b.size() || std::memcmp (&b[p], "OggS", 4) != 0)
        return 0;

    const size_t segments = b[p + 26];
    size_t end = p + 27 + segments;

    if (end > b.size())
        return 0;

    for (size_t i = 0; i < segments; ++i)
        end += b[p + 27 + i];

    return end <= b.size() ? end : 0;
}

// The Ogg pages from the start of the bytes, as their headers give their lengths, up to the
// first that is not whole or lacks the capture pattern.
inline std::vector<ByteSpan> oggPageSpans (const Bytes& b)
{
    std::vector<ByteSpan> pages;

    for (size_t p = 0, end; (end = oggPageEnd (b, p)) != 0; p = end)
        pages.push_back ({ p, end });

    return pages;
}

// Gives a page its checksum, taken over the page with its checksum field zeroed.
inline void sealOggPage (Bytes& b, ByteSpan page)
{
    std::fill (b.begin() + static_cast<std::ptrdiff_t> (page.start + 22), b.begin() + static_cast<std::ptrdiff_t> (page.start + 26), 0);
    const auto crc = kelm::audiofile::oggCrc (&b[page.start], page.end - page.start);

    for (size_t i = 0; i < 4; ++i)
        b[page.start + 22 + i] = static_cast<unsigned char> (crc >> (8 * i));
}

// Gives every whole page its checksum again, as after a change to its bytes.
inline void resealOggPages (Bytes& b)
{
    for (const auto page : oggPageSpans (b))
        sealOggPage (b, page);
}

// The pages of an Ogg file (all streams, in order), or none when the file is not whole pages.
inline std::vector<OggPageParts> oggPagesOf (const Bytes& b)
{
    const auto spans = oggPageSpans (b);

    if (spans.empty() || spans.back().end != b.size())
        return {};

    std::vector<OggPageParts> pages;

    for (const auto span : spans)
    {
        const auto* h = &b[span.start];
        const auto at = [&b] (size_t p) { return b.begin() + static_cast<std::ptrdiff_t> (p); };
        const size_t bodyAt = span.start + 27 + h[26];

        OggPageParts page;
        page.flags = h[5];
        page.granule = static_cast<std::int64_t> (kelm::audiofile::le64 (h + 6));
        page.serial = kelm::audiofile::le32 (h + 14);
        page.sequence = kelm::audiofile::le32 (h + 18);
        page.lacing.assign (at (span.start + 27), at (bodyAt));
        page.body.assign (at (bodyAt), at (span.end));
        pages.push_back (std::move (page));
    }

    return pages;
}

// A page's bytes, with its checksum.
inline Bytes oggPageBytes (const OggPageParts& page)
{
    Writer w;
    w.text ("OggS").le (0, 1).le (page.flags, 1).le (static_cast<std::uint64_t> (page.granule), 8).le (page.serial, 4)
     .le (page.sequence, 4).le (0, 4).le (page.lacing.size(), 1).add (page.lacing).add (page.body);
    sealOggPage (w.data, { 0, w.data.size() });
    return w.data;
}

inline Bytes oggFileOf (const std::vector<OggPageParts>& pages)
{
    Writer w;
    for (const auto& page : pages)
        w.add (oggPageBytes (page));
    return w.data;
}

// Packets laid out in pages of one stream from sequence number `sequence` on, each page as
// full as it may be; pages on which no packet ends have granule position -1.
inline std::vector<OggPageParts> oggPagesFor (const std::vector<Bytes>& packets, std::uint32_t serial, std::uint32_t sequence,
                                              std::int64_t granule)
{
    Bytes bytes;

    for (const auto& page : kelm::audiofile::oggPagesHolding (packets, serial, sequence, granule))
        bytes.insert (bytes.end(), page.bytes.begin(), page.bytes.end());

    return oggPagesOf (bytes);
}

// The header packets of an encoded Ogg Vorbis or Opus stream (3 or 2), and the pages after them.
inline bool oggHeaders (const std::vector<OggPageParts>& pages, size_t count, std::vector<Bytes>& packets, size_t& audioPage)
{
    Bytes packet;

    for (size_t i = 0; i < pages.size(); ++i)
    {
        size_t at = 0;

        for (auto l : pages[i].lacing)
        {
            packet.insert (packet.end(), pages[i].body.begin() + static_cast<std::ptrdiff_t> (at),
                           pages[i].body.begin() + static_cast<std::ptrdiff_t> (at + l));
            at += l;

            if (l < 255)
                packets.push_back (std::move (packet)), packet.clear();
        }

        if (packets.size() == count)
        {
            audioPage = i + 1;
            return packet.empty();
        }
    }

    return false;
}

// Five seconds of a compressed format (as for encode) cut after its first tenth, then `zeros`
// bytes of zeros (sparse on disk): a copy that stopped early into a file of its full size.
inline bool cutIntoZeros (const std::string& path, int format, std::int64_t zeros)
{
    if (! encode (path, format, 48000, 1, 5 * 48000))
        return false;

    auto bytes = readBytes (path);
    bytes.resize (bytes.size() / 10);
    return writeBytes (path, bytes) && extendWithZeros (path, static_cast<std::int64_t> (bytes.size()) + zeros);
}

// A second of Ogg Vorbis or Opus (format as for encode) whose comment header carries a cover
// picture of `bytes` bytes, as a METADATA_BLOCK_PICTURE comment in base64 (as tagging tools
// write it).
inline bool oggWithPicture (const std::string& path, int format, std::int64_t bytes)
{
    if (! encode (path, format, 48000, 1, 48000))
        return false;

    const bool opus = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS;
    auto pages = oggPagesOf (readBytes (path));
    std::vector<Bytes> headers;
    size_t audioPage = 0;

    if (pages.empty() || ! oggHeaders (pages, opus ? 2 : 3, headers, audioPage))
        return false;

    // The picture block: type 3 (front cover), a MIME type, no description, no sizes, the data.
    Writer block;
    block.be (3, 4).be (10, 4).text ("image/jpeg").be (0, 4).fill (16, 0).be (static_cast<std::uint64_t> (bytes), 4)
         .fill (static_cast<size_t> (bytes), 0x5a);

    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string comment = "METADATA_BLOCK_PICTURE=";
    const auto& d = block.data;

    for (size_t i = 0; i < d.size(); i += 3)
    {
        const std::uint32_t v = std::uint32_t (d[i]) << 16 | (i + 1 < d.size() ? std::uint32_t (d[i + 1]) << 8 : 0)
                              | (i + 2 < d.size() ? d[i + 2] : 0);
        comment += digits[(v >> 18) & 63];
        comment += digits[(v >> 12) & 63];
        comment += i + 1 < d.size() ? digits[(v >> 6) & 63] : '=';
        comment += i + 2 < d.size() ? digits[v & 63] : '=';
    }

    // The comment header: its magic and vendor string as encoded, one comment, the framing bit.
    const auto& old = headers[1];
    const size_t magic = opus ? 8 : 7;
    const size_t vendorEnd = magic + 4 + kelm::audiofile::le32 (old.data() + magic);
    Writer tags;
    tags.add (Bytes (old.begin(), old.begin() + static_cast<std::ptrdiff_t> (vendorEnd))).le (1, 4).le (comment.size(), 4).text (comment.c_str());

    if (! opus)
        tags.le (1, 1);

    headers[1] = tags.data;

    // The identification header keeps its page; the others are laid out anew, and the audio
    // pages renumbered after them.
    const auto serial = pages[0].serial;
    std::vector<OggPageParts> out { pages[0] };
    const auto rest = oggPagesFor ({ headers.begin() + 1, headers.end() }, serial, 1, 0);
    out.insert (out.end(), rest.begin(), rest.end());
    auto sequence = static_cast<std::uint32_t> (out.size());

    for (size_t i = audioPage; i < pages.size(); ++i)
    {
        out.push_back (pages[i]);
        out.back().sequence = sequence++;
    }

    return writeBytes (path, oggFileOf (out));
}

// Pages of another logical stream that take exactly `bytes` bytes (at least 72): its first
// page, then pages of filler packets as full as they may be.
inline std::vector<OggPageParts> otherStreamPages (std::uint32_t serial, std::int64_t bytes)
{
    OggPageParts page;
    page.serial = serial;
    page.flags = 2;
    const std::string marker = "\x01" "not-audio-data!";
    page.lacing = { static_cast<unsigned char> (marker.size()) };
    page.body.assign (marker.begin(), marker.end());
    std::vector<OggPageParts> pages { page };
    auto left = bytes - static_cast<std::int64_t> (oggPageBytes (page).size());
    page.flags = 0;

    while (left > 0)
    {
        constexpr std::int64_t fullPage = 27 + 255 + 255 * 255;
        auto size = std::min (left, fullPage);

        if (left - size > 0 && left - size < 28) // leave room for a last page
            size = left - 28;

        // 27 header bytes, n lacing values and a body of the rest, spread over the values.
        const auto n = (size - 27 + 255) / 256;
        const auto body = size - 27 - n;
        page.lacing.assign (static_cast<size_t> (n), static_cast<unsigned char> (body / n));
        std::fill_n (page.lacing.begin(), static_cast<size_t> (body % n), static_cast<unsigned char> (body / n + 1));
        page.body.assign (static_cast<size_t> (body), 0x33);
        ++page.sequence;
        ++page.granule;
        pages.push_back (page);
        left -= size;
    }

    return pages;
}

// The pages of `seconds` of mono Ogg Vorbis or Opus (format as for encode), or none.
inline std::vector<OggPageParts> encodedOggPages (const std::string& path, int format, double seconds)
{
    if (! encode (path, format, 48000, 1, static_cast<std::int64_t> (48000 * seconds)))
        return {};

    return oggPagesOf (readBytes (path));
}

// A second of Ogg Vorbis multiplexed with another logical stream whose `bytes` bytes of pages
// come after the Vorbis stream's first page and before the rest of it.
inline bool oggAfterOtherStream (const std::string& path, std::int64_t bytes)
{
    const auto pages = encodedOggPages (path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1.0);

    if (pages.empty())
        return false;

    std::vector<OggPageParts> out { pages[0] };
    const auto other = otherStreamPages (pages[0].serial + 1, bytes);
    out.insert (out.end(), other.begin(), other.end());
    out.insert (out.end(), pages.begin() + 1, pages.end());
    return writeBytes (path, oggFileOf (out));
}

// A second of Ogg Vorbis whose first audio page starts exactly `position` bytes into the file:
// another stream's pages fill the room after the Vorbis stream's first page.
inline bool oggWithFirstAudioAt (const std::string& path, std::int64_t position)
{
    const auto pages = encodedOggPages (path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1.0);
    std::vector<Bytes> headers;
    size_t audioPage = 0;

    if (pages.empty() || ! oggHeaders (pages, 3, headers, audioPage))
        return false;

    std::int64_t headerBytes = 0;
    for (size_t i = 0; i < audioPage; ++i)
        headerBytes += static_cast<std::int64_t> (oggPageBytes (pages[i]).size());

    std::vector<OggPageParts> out { pages[0] };
    const auto other = otherStreamPages (pages[0].serial + 1, position - headerBytes);
    out.insert (out.end(), other.begin(), other.end());
    out.insert (out.end(), pages.begin() + 1, pages.end());
    return writeBytes (path, oggFileOf (out));
}

// A second of Ogg Vorbis (of noise, which takes several pages) multiplexed with another stream
// whose pages take exactly `gap` bytes between the Vorbis stream's first and second audio pages
// (its first page comes with the Vorbis stream's first).
inline bool oggWithOtherStreamAmidAudio (const std::string& path, std::int64_t gap)
{
    const auto noise = [] (int, std::int64_t i) { return static_cast<float> ((std::uint32_t (i) * 2654435761u) >> 16) / 65536.0f - 0.5f; };

    if (! encode (path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 1, 48000, noise))
        return false;

    const auto pages = oggPagesOf (readBytes (path));
    std::vector<Bytes> headers;
    size_t audioPage = 0;

    if (pages.empty() || ! oggHeaders (pages, 3, headers, audioPage) || audioPage + 1 >= pages.size())
        return false;

    const auto serial = pages[0].serial + 1;
    const auto firstPageBytes = static_cast<std::int64_t> (oggPageBytes (otherStreamPages (serial, 100)[0]).size());
    const auto other = otherStreamPages (serial, firstPageBytes + gap);
    const auto at = [&pages] (size_t i) { return pages.begin() + static_cast<std::ptrdiff_t> (i); };

    std::vector<OggPageParts> out { pages[0], other[0] };
    out.insert (out.end(), at (1), at (audioPage + 1));
    out.insert (out.end(), other.begin() + 1, other.end());
    out.insert (out.end(), at (audioPage + 1), pages.end());
    return writeBytes (path, oggFileOf (out));
}

// A second of Ogg Vorbis or Opus behind a Skeleton 4.0 stream, laid out as muxers do: the
// Skeleton's first page (its fishead), the audio stream's first page, the Skeleton's fisbone
// for it, the audio's other header pages, the Skeleton's end-of-stream page, the audio.
inline bool oggWithSkeleton (const std::string& path, int format)
{
    const bool opus = (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS;
    const auto pages = encodedOggPages (path, format, 1.0);
    std::vector<Bytes> headers;
    size_t audioPage = 0;

    if (pages.empty() || ! oggHeaders (pages, opus ? 2 : 3, headers, audioPage))
        return false;

    OggPageParts skeleton;
    skeleton.serial = pages[0].serial ^ 0x5a5a5a5a;
    skeleton.flags = 2;
    skeleton.body = Writer().text ("fishead").fill (1, 0).le (4, 2).le (0, 2)  // version 4.0
                        .le (0, 8).le (1000, 8).le (0, 8).le (1000, 8)       // presentation and base time
                        .fill (20, 0).le (0, 8).le (0, 8).data;               // UTC, segment length, content offset
    skeleton.lacing = { static_cast<unsigned char> (skeleton.body.size()) };

    std::vector<OggPageParts> out { skeleton, pages[0] };

    skeleton.flags = 0;
    skeleton.sequence = 1;
    skeleton.body = Writer().text ("fisbone").fill (1, 0).le (44, 4).le (pages[0].serial, 4).le (opus ? 2 : 3, 4)
                        .le (48000, 8).le (1, 8).le (0, 8).le (2, 4).le (0, 1).fill (3, 0)
                        .text (opus ? "Content-Type: audio/opus\r\n" : "Content-Type: audio/vorbis\r\n").data;
    skeleton.lacing = { static_cast<unsigned char> (skeleton.body.size()) };
    out.push_back (skeleton);

    out.insert (out.end(), pages.begin() + 1, pages.begin() + static_cast<std::ptrdiff_t> (audioPage));

    skeleton.flags = 4;
    skeleton.sequence = 2;
    skeleton.body.clear();
    skeleton.lacing = { 0 };
    out.push_back (skeleton);

    out.insert (out.end(), pages.begin() + static_cast<std::ptrdiff_t> (audioPage), pages.end());
    return writeBytes (path, oggFileOf (out));
}

// 0.4 s of Ogg Vorbis whose pages stop without its end-of-stream page, multiplexed with another
// stream whose `bytes` bytes of pages go on after them: a stream that ended early.
inline bool oggEndedEarlyThenOtherStream (const std::string& path, std::int64_t bytes)
{
    auto pages = encodedOggPages (path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.4);

    if (pages.empty())
        return false;

    pages.back().flags &= ~4;
    const auto other = otherStreamPages (pages[0].serial + 1, bytes);
    std::vector<OggPageParts> out { pages[0], other[0] };
    out.insert (out.end(), pages.begin() + 1, pages.end());
    out.insert (out.end(), other.begin() + 1, other.end());
    return writeBytes (path, oggFileOf (out));
}

// Sets the packet-type bit (the header bit) of the first packet that starts on the Ogg page at the
// given share of the pages, an audio page of a Vorbis file: a header-type packet among the audio
// packets, with every page checksum right.
inline void markVorbisPacketAsHeader (Bytes& b, double share)
{
    auto pages = oggPagesOf (b);
    auto& page = pages.at (static_cast<size_t> (static_cast<double> (pages.size()) * share));
    size_t at = 0, i = 0;

    if ((page.flags & 1) != 0) // the page continues a packet: skip its end
    {
        while (i < page.lacing.size() && page.lacing[i] == 255)
            at += page.lacing[i++];

        at += page.lacing.at (i);
    }

    page.body.at (at) |= 1;
    b = oggFileOf (pages);
}

// The position of a FLAC file's first audio frame, behind "fLaC" and the metadata blocks.
inline size_t firstFlacFrame (const Bytes& b)
{
    size_t p = 4;

    for (bool last = false; ! last && p + 4 <= b.size();)
    {
        last = (b[p] & 0x80) != 0;
        p += 4 + (size_t (b[p + 1]) << 16 | size_t (b[p + 2]) << 8 | b[p + 3]);
    }

    return p;
}

// The checksums of FLAC frames, both MSB-first from zero: CRC-8 (bits 8, polynomial 0x07) of
// the header, CRC-16 (bits 16, polynomial 0x8005) of the whole frame. `crc` carries one on.
inline unsigned flacCrc (const unsigned char* p, size_t n, int bits, unsigned polynomial, unsigned crc = 0)
{
    const unsigned top = 1u << (bits - 1), mask = (top << 1) - 1;

    for (size_t i = 0; i < n; ++i)
    {
        crc ^= unsigned (p[i]) << (bits - 8);

        for (int bit = 0; bit < 8; ++bit)
            crc = ((crc & top) != 0 ? (crc << 1) ^ polynomial : crc << 1) & mask;
    }

    return crc;
}

// A FLAC file of STREAMINFO and empty padding blocks, `count` metadata blocks in all, then the
// encoded frames of 0.5 s.
inline bool flacWithMetadataBlocks (const std::string& path, std::int64_t count)
{
    if (! encode (path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 1, 24000))
        return false;

    const auto b = readBytes (path);
    Writer w;
    w.text ("fLaC").be (count == 1 ? 0x80 : 0, 1).be (34, 3).add (Bytes (b.begin() + 8, b.begin() + 42));

    for (std::int64_t i = 1; i < count; ++i)
        w.be (i + 1 == count ? 0x81 : 0x01, 1).be (0, 3);

    w.data.insert (w.data.end(), b.begin() + static_cast<std::ptrdiff_t> (firstFlacFrame (b)), b.end());
    return writeBytes (path, w.data);
}

inline bool isFlacSync (const Bytes& b, size_t p)
{
    return p + 2 <= b.size() && b[p] == 0xff && (b[p + 1] & 0xfe) == 0xf8;
}

// The frames of a native FLAC file that is not damaged (no ID3v2 tag in front): each runs from a
// sync code to the next one (or the end of the file) at which the running CRC-16 matches the two
// bytes before it.
inline std::vector<ByteSpan> flacFrames (const Bytes& b)
{
    std::vector<ByteSpan> frames;

    for (size_t p = firstFlacFrame (b); isFlacSync (b, p) && p + 8 <= b.size();)
    {
        unsigned crc = flacCrc (&b[p], 5, 16, 0x8005);
        size_t end = 0;

        for (size_t q = p + 8; q <= b.size() && end == 0; ++q)
        {
            crc = flacCrc (&b[q - 3], 1, 16, 0x8005, crc); // now over [p, q - 2)

            if ((q == b.size() || isFlacSync (b, q)) && crc == (unsigned (b[q - 2]) << 8 | b[q - 1]))
                end = q;
        }

        if (end == 0)
            break;

        frames.push_back ({ p, end });
        p = end;
    }

    return frames;
}

// The length of a FLAC frame header up to its CRC-8 byte, as its own fields give it.
inline size_t flacHeaderLength (const Bytes& b, size_t p)
{
    size_t n = 4;
    const unsigned lead = b[p + 4];
    n += lead < 0x80 ? 1 : lead >= 0xfe ? 7 : size_t (__builtin_clz (~lead << 24));

    const unsigned blockCode = b[p + 2] >> 4, rateCode = b[p + 2] & 15;
    n += blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
    n += rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
    return n;
}

// Gives a FLAC frame its CRC-8 (where its header, as changed, now ends) and CRC-16 again.
inline void resealFlacFrame (Bytes& b, ByteSpan frame)
{
    const auto header = flacHeaderLength (b, frame.start);

    if (frame.start + header + 3 <= frame.end)
        b[frame.start + header] = static_cast<unsigned char> (flacCrc (&b[frame.start], header, 8, 0x07));

    const auto crc = flacCrc (&b[frame.start], frame.end - frame.start - 2, 16, 0x8005);
    b[frame.end - 2] = static_cast<unsigned char> (crc >> 8);
    b[frame.end - 1] = static_cast<unsigned char> (crc);
}

// An ID3v2.4 tag with a footer, holding a title.
inline Bytes id3v24WithFooter()
{
    const auto header = [] (const char* magic) { return Writer().text (magic).le (4, 1).le (0, 1).le (0x10, 1).be (14, 4).data; };
    return Writer().add (header ("ID3")).text ("TIT2").be (4, 4).be (0, 2).le (3, 1).text ("cab").add (header ("3DI"));
}

using kelm::test::returnsWithin;

} // namespace kelm::madefiles
