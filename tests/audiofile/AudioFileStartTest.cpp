#include "AudioFileCases.h"
#include "AudioFileStart.h"

#include <gtest/gtest.h>

using namespace kelm::audiofile;
using namespace kelm::madefiles;

namespace
{

Outcome outcomeOf (FileCase::Expect expect)
{
    switch (expect)
    {
        case FileCase::loads:        return Outcome::read;
        case FileCase::damaged:      return Outcome::damaged;
        case FileCase::notItsFormat: return Outcome::notItsFormat;
        case FileCase::unsupported:  return Outcome::unsupported;
        case FileCase::empty:        return Outcome::empty;
    }

    return Outcome::read;
}

FileStart readWithin (const std::string& path, std::chrono::seconds limit = std::chrono::seconds (10))
{
    FileStart start;
    EXPECT_TRUE (returnsWithin (limit, [&start, path] { start = readFileStart (path, Limits {}); })) << path << " hangs";
    return start;
}

void expectOutcomes (const std::vector<FileCase>& cases, std::chrono::seconds limit = std::chrono::seconds (10))
{
    TempDir tmp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto path = tmp[c.name];
        ASSERT_TRUE (c.make (path));

        const auto start = readWithin (path, limit);
        EXPECT_EQ (start.outcome, outcomeOf (c.expect));

        if (c.expect == FileCase::loads)
        {
            EXPECT_GE (start.mono.size(), 8u);

            if (c.frames >= 0)
                EXPECT_EQ (static_cast<std::int64_t> (start.mono.size()), c.frames);

            for (float x : start.mono)
                ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 2.0f);
        }

        std::filesystem::remove (path);
    }
}

} // namespace

// Legal files that other tools read load; damaged ones, cut ones and ones that are not of their
// extension's format are refused as such; junk behind a stream costs nothing.
TEST (AudioFileStart, FilesUsersMeetComeToWhatTheyShould)
{
    expectOutcomes (fileCases());
}

// Gigabytes of zeros after the audio, a million chunks or tens of megabytes of pictures and other
// streams' pages before it: each is loaded or refused within a time that only a stall exceeds
// (their speed is the benchmarks' to measure).
TEST (AudioFileStart, WhatSurroundsTheAudioCostsNoStall)
{
    expectOutcomes (bigFileCases(), std::chrono::seconds (3));
}

TEST (AudioFileStart, LongFilesLoadTheirFirstTwoSeconds)
{
    expectOutcomes (longFileCases());
}

// Integer samples become k / 2^(bits - 1) exactly, floats are kept as they are (doubles rounded
// to floats), and channels are averaged in order with the gain 1 / channels.
TEST (AudioFileStart, ReadsExactSamples)
{
    TempDir tmp;
    constexpr int frames = 300;

    struct Case { const char* name; int bits; bool isFloat; int shift; Bytes bytes; };
    const auto wav = [] (int tag, int bits, bool isFloat) {
        return wave (waveFormat (tag, 2, 48000, bits), samplesAs (bits, isFloat, false, 2, frames));
    };
    const auto aif = [] (int bits, int shift, const char* compression) {
        return aiff (2, bits - shift, samplesAs (bits, compression != nullptr, true, 2, frames, shift), frames, compression);
    };
    const Case cases[] = {
        { "u8.wav", 8, false, 0, wav (1, 8, false) },
        { "s16.wav", 16, false, 0, wav (1, 16, false) },
        { "s24.wav", 24, false, 0, wav (1, 24, false) },
        { "s32.wav", 32, false, 0, wav (1, 32, false) },
        { "f32.wav", 32, true, 0, wav (3, 32, true) },
        { "f64.wav", 64, true, 0, wav (3, 64, true) },
        { "s24 extensible.wav", 24, false, 0, wav (0xfffe, 24, false) },
        { "s8.aif", 8, false, 0, aif (8, 0, nullptr) },
        { "s12.aif", 16, false, 4, aif (16, 4, nullptr) },
        { "s16.aif", 16, false, 0, aif (16, 0, nullptr) },
        { "s24.aif", 24, false, 0, aif (24, 0, nullptr) },
        { "s32.aif", 32, false, 0, aif (32, 0, nullptr) },
        { "fl32.aif", 32, true, 0, aif (32, 0, "fl32") },
        { "fl64.aif", 64, true, 0, aif (64, 0, "fl64") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (writeBytes (tmp[c.name], c.bytes));
        const auto start = readWithin (tmp[c.name]);
        ASSERT_EQ (start.outcome, Outcome::read);
        ASSERT_EQ (start.mono.size(), size_t (frames));
        EXPECT_EQ (start.numChannels, 2);
        EXPECT_EQ (start.sampleRate, 48000.0);

        for (int i = 0; i < frames; ++i)
        {
            float sum = 0.0f;

            for (int ch = 0; ch < 2; ++ch)
            {
                const double x = madeSample (ch, i, 48000);
                float expected;

                if (c.isFloat)
                    expected = static_cast<float> (x);
                else
                {
                    const auto scale = std::ldexp (1.0, c.bits - 1 - c.shift);
                    expected = static_cast<float> (std::floor (x * (scale - 1)) / scale);
                }

                sum += expected * 0.5f;
            }

            ASSERT_EQ (start.mono[size_t (i)], sum) << i;
        }
    }
}

// What is not a regular file of a known extension is never opened.
TEST (AudioFileStart, OnlyRegularFilesOfKnownExtensions)
{
    TempDir tmp;
    std::filesystem::create_directories (tmp["folder.wav"]);
    ASSERT_TRUE (writeBytes (tmp["cab.txt"], wave (waveFormat (1, 1, 48000, 16), samplesAs (16, false, false, 1, 480))));
    ASSERT_EQ (::mkfifo (tmp["pipe.wav"].c_str(), 0600), 0);

    for (const auto* name : { "folder.wav", "cab.txt", "pipe.wav", "missing.wav", "noextension" })
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (readWithin (tmp[name]).outcome, Outcome::notAudioFile);
    }

    ASSERT_TRUE (writeBytes (tmp["CAB.WAV"], wave (waveFormat (1, 1, 48000, 16), samplesAs (16, false, false, 1, 480))));
    EXPECT_EQ (readWithin (tmp["CAB.WAV"]).outcome, Outcome::read);
}

// A WAV or AIFF file whose sample width libsndfile decodes no encoding of (64-bit integers, 16-bit
// floats, AIFF-C "raw " wider than a byte) is not supported, for every width and container; every
// width it decodes is read.
TEST (AudioFileStart, SampleWidthsLibsndfileDoesNotDecodeAreNotSupported)
{
    TempDir tmp;
    const auto path = tmp["width.wav"];
    const auto aifcPath = tmp["width.aifc"];

    // A format chunk body of WAVE_FORMAT_EXTENSIBLE naming a standard sub-format.
    const auto extensible = [] (int subFormat, int bits) {
        auto f = waveFormat (1, 1, 48000, bits);
        f[0] = 0xfe;
        f[1] = 0xff;
        return Writer().add (f).le (22, 2).le (static_cast<std::uint64_t> (bits), 2).le (4, 4).le (static_cast<std::uint64_t> (subFormat), 2)
                       .add ({ 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 }).data;
    };

    for (int bits = 0; bits <= 66; ++bits)
    {
        const Bytes data (static_cast<size_t> (480 * std::max (1, (bits + 7) / 8)), 0x35);
        const std::pair<std::string, Bytes> files[] = {
            { "integer", wave (waveFormat (1, 1, 48000, bits), data) },
            { "float", wave (waveFormat (3, 1, 48000, bits), data) },
            { "extensible integer in RF64", rf64Wave (extensible (1, bits), data, 480) },
            { "extensible float", wave (extensible (3, bits), data) },
            { "AIFF", aiff (1, bits, data, 480) },
            { "AIFF-C sowt", aiff (1, bits, data, 480, "sowt") },
            { "AIFF-C raw", aiff (1, bits, data, 480, "raw ") },
            { "AIFF-C fl32", aiff (1, bits, data, 480, "fl32") },
        };

        for (const auto& [kind, bytes] : files)
        {
            SCOPED_TRACE (kind + ", " + std::to_string (bits) + " bits");
            const auto& file = kind.rfind ("AIFF", 0) == 0 ? aifcPath : path;
            ASSERT_TRUE (writeBytes (file, bytes));

            SF_INFO info {};
            auto* sound = sf_open (file.c_str(), SFM_READ, &info);
            const bool decoded = sound != nullptr;

            if (sound != nullptr)
                sf_close (sound);

            const auto outcome = readWithin (file).outcome;
            EXPECT_EQ (outcome == Outcome::unsupported, ! decoded);
            EXPECT_EQ (outcome == Outcome::read, decoded);
        }
    }
}

// ID3v2 tags in front of FLAC, MP3 and Ogg are walked alike: a few, footers included, are passed
// over; a tag whose size is not syncsafe or a run of more than sixteen makes the file refused.
TEST (AudioFileStart, Id3v2TagsInFrontOfFlacMp3AndOgg)
{
    TempDir tmp;
    const auto tags = [] (int count, bool lastNotSyncsafe) {
        Bytes all;

        for (int i = 0; i < count; ++i)
        {
            const auto tag = id3v24WithFooter();
            all.insert (all.end(), tag.begin(), tag.end());
        }

        if (lastNotSyncsafe)
            all[all.size() - id3v24WithFooter().size() + 9] |= 0x80; // the size's last byte

        return all;
    };

    struct Case { const char* name; Bytes front; bool loads; };
    const Case cases[] = {
        { "one tag", tags (1, false), true },
        { "sixteen tags", tags (16, false), true },
        { "seventeen tags", tags (17, false), false },
        { "size not syncsafe", tags (2, true), false },
    };

    for (const auto& [extension, format] : { std::pair { ".flac", flac16 }, { ".mp3", mp3 }, { ".ogg", vorbis }, { ".opus", opus } })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + extension);
            const auto path = tmp[std::string (c.name) + extension];
            ASSERT_TRUE (encode (path, format, 48000, 1, 24000));
            auto bytes = readBytes (path);
            bytes.insert (bytes.begin(), c.front.begin(), c.front.end());
            ASSERT_TRUE (writeBytes (path, bytes));

            const auto start = readWithin (path);

            if (c.loads)
            {
                EXPECT_EQ (start.outcome, Outcome::read);
                EXPECT_EQ (start.mono.size(), 24000u);
            }
            else
            {
                EXPECT_NE (start.outcome, Outcome::read);
            }
        }
}

// An Ogg stream that ends on an empty page with the end-of-stream flag, with its last audio
// page's granule position or none, reads as the stream with the flag on that audio page: every
// sample the same (a short stream's audio on one page, which ends it short).
TEST (AudioFileStart, AnEmptyLastOggPageReadsAsTheFlagOnThePageBefore)
{
    TempDir tmp;

    for (const auto& [name, format] : { std::pair { "vorbis.ogg", vorbis }, { "opus.opus", opus } })
        for (const bool keepGranule : { false, true })
        {
            SCOPED_TRACE (std::string (name) + (keepGranule ? ", granule position kept" : ", no granule position"));
            const auto path = tmp[name];
            ASSERT_TRUE (encode (path, format, 48000, 1, 24000));
            const auto expected = readWithin (path);
            ASSERT_EQ (expected.outcome, Outcome::read);

            auto bytes = readBytes (path);
            endOnEmptyPage (bytes, keepGranule);
            ASSERT_TRUE (writeBytes (path, bytes));

            const auto start = readWithin (path);
            ASSERT_EQ (start.outcome, Outcome::read);
            EXPECT_TRUE (start.mono == expected.mono);
        }
}
