#pragma once

// Audio files made by the tests, without JUCE: well-formed files of every format the reader
// takes, encoded with libsndfile, and byte-level changes that make them damaged, or legal in
// ways that writers to pipes and other tools produce.

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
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

// Encodes frames of madeSample (or the given signal) with libsndfile in the given format, e.g.
// SF_FORMAT_FLAC | SF_FORMAT_PCM_16 or SF_FORMAT_OGG | SF_FORMAT_VORBIS.
inline bool encode (const std::string& path, int format, int rate, int channels, std::int64_t frames,
                    std::function<float (int, std::int64_t)> signal = {})
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open (path.c_str(), SFM_WRITE, &info);

    if (file == nullptr)
        return false;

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

// Bytes of a hand-made file, written field by field in either byte order.
struct Writer
{
    Bytes data;

    Writer& text (const char* s) { data.insert (data.end(), s, s + std::strlen (s)); return *this; }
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

// Runs the call on a thread of its own and waits up to a time that only a hang exceeds. A call
// still running then cannot be stopped: it is left behind and false returned, so that the test
// fails instead of hanging.
template <typename Call>
bool returnsWithin (std::chrono::seconds limit, Call call)
{
    auto* pending = new std::future<void> (std::async (std::launch::async, std::move (call)));

    if (pending->wait_for (limit) != std::future_status::ready)
        return false; // kept: its destructor would wait for the call

    pending->get();
    delete pending;
    return true;
}

} // namespace kelm::madefiles
