#include "ImpulseResponseReader.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelm;
using namespace kelm::testfiles;

namespace
{

// Reads with a sentinel in out, so that a refusal can be checked to leave it untouched.
struct ReadResult
{
    bool ok = false;
    juce::String error;
    ImpulseResponse ir;
};

ReadResult readFile (const juce::File& file)
{
    ReadResult r;
    r.ir.sampleRate = -1.0;
    r.ir.description = "untouched";
    r.ok = readImpulseResponse (file, r.ir, r.error);
    return r;
}

void expectRefusedUntouched (const ReadResult& r, const juce::File& file)
{
    EXPECT_FALSE (r.ok);
    EXPECT_TRUE (r.error.contains (file.getFileName())) << r.error;
    EXPECT_EQ (r.ir.sampleRate, -1.0);
    EXPECT_EQ (r.ir.description, "untouched");
    EXPECT_EQ (r.ir.mono.getNumSamples(), 0);
}

} // namespace

TEST (ImpulseResponseReader, DescribesTheLengthUsedAndTheRate)
{
    struct Case { juce::int64 n; double rate; int channels; const char* text; };
    const Case cases[] = {
        { 96000, 48000.0, 2, "2000 ms, 48.0 kHz, stereo summed to mono" },
        { 22050, 44100.0, 1, "500 ms, 44.1 kHz" },
        { 9, 2000.0, 4, "4 ms, 2.0 kHz, stereo summed to mono" },  // 4.5 ms: halves to even
        { 11, 2000.0, 1, "6 ms, 2.0 kHz" },                          // 5.5 ms
        { 192000, 96000.0, 1, "2000 ms, 96.0 kHz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describeImpulseResponse (c.n, c.rate, c.channels), c.text);
}

TEST (ImpulseResponseReader, ReadsAtMostTwoSecondsOfWellFormedFiles)
{
    TempFolder tmp;

    struct Case { const char* name; double rate; int channels; int frames; int expectedLength; const char* text; };
    const Case cases[] = {
        { "long.wav", 48000.0, 2, 5 * 48000, 96000, "2000 ms, 48.0 kHz, stereo summed to mono" },
        { "short.aif", 44100.0, 1, 22050, 22050, "500 ms, 44.1 kHz" },
        { "eight.wav", 48000.0, 1, 8, 8, "0 ms, 48.0 kHz" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = tmp[c.name];
        ASSERT_TRUE (writeAudio (file, c.rate, c.channels, c.frames));

        const auto r = readFile (file);
        ASSERT_TRUE (r.ok) << r.error;
        EXPECT_TRUE (r.error.isEmpty());
        EXPECT_EQ (r.ir.mono.getNumChannels(), 1);
        EXPECT_EQ (r.ir.mono.getNumSamples(), c.expectedLength);
        EXPECT_EQ (r.ir.sampleRate, c.rate);
        EXPECT_EQ (r.ir.numChannels, c.channels);
        EXPECT_EQ (r.ir.description, c.text);
    }
}

TEST (ImpulseResponseReader, AveragesAllChannelsInChannelOrder)
{
    TempFolder tmp;
    const auto file = tmp["quad.wav"];
    const auto sample = [] (int ch, int i) { return 0.1f * static_cast<float> (ch + 1) + 0.013f * static_cast<float> (i % 7) - 0.03f * static_cast<float> (ch * (i % 3)); };

    // Longer than one reading block, so the block boundaries are covered.
    const int frames = 10000;
    ASSERT_TRUE (writeAudio (file, 48000.0, 4, frames, 32, sample));

    const auto r = readFile (file);
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.ir.description, "208 ms, 48.0 kHz, stereo summed to mono");
    ASSERT_EQ (r.ir.mono.getNumSamples(), frames);

    // 32-bit float WAV: the samples come back exactly, so the average can be compared bit for bit.
    const float g = 1.0f / 4.0f;

    for (int i = 0; i < frames; ++i)
    {
        float expected = 0.0f;

        for (int ch = 0; ch < 4; ++ch)
            expected += sample (ch, i) * g;

        ASSERT_EQ (r.ir.mono.getSample (0, i), expected) << "sample " << i;
    }
}

TEST (ImpulseResponseReader, RefusesUnreadableAndEmptyFilesWithTheirMessages)
{
    TempFolder tmp;

    tmp["cab.txt"].replaceWithText ("not audio");
    auto r = readFile (tmp["cab.txt"]);
    expectRefusedUntouched (r, tmp["cab.txt"]);
    EXPECT_EQ (r.error, "Couldn't read cab.txt (use a WAV or AIFF file).");

    tmp["noise.wav"].replaceWithText ("RIFF but not really a wave file at all");
    r = readFile (tmp["noise.wav"]);
    expectRefusedUntouched (r, tmp["noise.wav"]);
    EXPECT_EQ (r.error, "Couldn't read noise.wav (it is not a WAV file).");

    r = readFile (tmp["missing.wav"]);
    expectRefusedUntouched (r, tmp["missing.wav"]);
    EXPECT_EQ (r.error, "Couldn't read missing.wav (use a WAV or AIFF file).");

    ASSERT_TRUE (writeAudio (tmp["seven.wav"], 48000.0, 1, 7));
    r = readFile (tmp["seven.wav"]);
    expectRefusedUntouched (r, tmp["seven.wav"]);
    EXPECT_EQ (r.error, "seven.wav is empty.");
}

// The chooser lists every file the reader takes, in either letter case, and nothing it refuses
// for its extension.
TEST (ImpulseResponseReader, TheChooserListsEveryExtensionTheReaderTakes)
{
    const juce::WildcardFileFilter filter (kelm::impulseFilePatterns(), {}, {});
    juce::StringArray patterns;
    patterns.addTokens (kelm::impulseFilePatterns(), ";", {});
    TempFolder tmp;

    for (const auto& c : impulseFileCases())
    {
        if (c.expect != FileCase::loads)
            continue;

        const auto extension = juce::File (c.name).getFileExtension();
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (filter.isFileSuitable (tmp[c.name]));
        EXPECT_TRUE (patterns.contains ("*" + extension.toLowerCase()));
        EXPECT_TRUE (patterns.contains ("*" + extension.toUpperCase()));
    }

    for (const auto& extension : kelm::audiofile::readExtensions())
    {
        SCOPED_TRACE (extension);
        const auto file = tmp["cab." + juce::String (extension)];
        ASSERT_TRUE (file.replaceWithText ("not audio"));
        EXPECT_NE (readFile (file).error, "Couldn't read " + file.getFileName() + " (use a WAV or AIFF file).");
        EXPECT_TRUE (filter.isFileSuitable (file));
    }

    EXPECT_EQ (patterns.size(), 2 * static_cast<int> (kelm::audiofile::readExtensions().size()));
    tmp["cab.txt"].replaceWithText ("not audio");
    EXPECT_FALSE (filter.isFileSuitable (tmp["cab.txt"]));
    EXPECT_EQ (readFile (tmp["cab.txt"]).error, "Couldn't read cab.txt (use a WAV or AIFF file).");
}

TEST (ImpulseResponseReader, RefusesHeadersThatLieAboutTheirContents)
{
    TempFolder tmp;

    struct Case { const char* name; std::function<void (const juce::File&)> make; };

    const std::vector<Case> cases {
        { "rate.wav", [] (const juce::File& f) { auto h = pcm16 (1, 48000.0, 64); h.sampleRate = 0x7fffffff; writeRawWav (f, h); } },
        { "slowrate.wav", [] (const juce::File& f) { auto h = pcm16 (1, 48000.0, 64); h.sampleRate = 10; writeRawWav (f, h); } },
        { "channels.wav", [] (const juce::File& f) { auto h = pcm16 (1000, 48000.0, 8); writeRawWav (f, h); } },
        { "negchannels.wav", [] (const juce::File& f) { auto h = pcm16 (1, 48000.0, 64); h.channels = 0x8000; writeRawWav (f, h); } },
        { "length.wav", [] (const juce::File& f) { auto h = pcm16 (2, 48000.0, 100); h.declaredDataBytes = 0x10000000; writeRawWav (f, h); } },
        { "truncated.wav", [] (const juce::File& f) { auto h = pcm16 (2, 48000.0, 1000); h.data.resize (1000); writeRawWav (f, h); } },
        { "bits.wav", [] (const juce::File& f) { auto h = pcm16 (1, 48000.0, 64); h.bits = 0; writeRawWav (f, h); } },
        { "length.aif", [] (const juce::File& f) { writeRawAiff (f, 2, 0x7fffffff, 16, 0x10000000, 4000); } },
        { "channels.aif", [] (const juce::File& f) { writeRawAiff (f, 0xffff, 100, 16, 8 + 100 * 0xffff * 2, 400); } },
        { "nan.wav", [] (const juce::File& f) {
              writeAudio (f, 48000.0, 1, 64, 32, [] (int, int i) { return i == 10 ? std::numeric_limits<float>::quiet_NaN() : 0.1f; }); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = tmp[c.name];
        c.make (file);
        expectRefusedUntouched (readFile (file), file);
    }
}

TEST (ImpulseResponseReader, RefusesDirectoriesDevicesAndFifosWithoutOpeningThem)
{
    TempFolder tmp;

    const auto dir = tmp["folder.wav"];
    ASSERT_TRUE (dir.createDirectory());
    expectRefusedUntouched (readFile (dir), dir);

    const auto device = tmp["zero.wav"];
    ASSERT_EQ (::symlink ("/dev/zero", device.getFullPathName().toRawUTF8()), 0);
    expectRefusedUntouched (readFile (device), device);

    // Opening a FIFO for reading blocks until a writer appears. Read on another thread, and if
    // it is still blocked after a while, open the FIFO for writing to release it.
    const auto fifo = tmp["pipe.wav"];
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    auto pending = std::async (std::launch::async, [&fifo] { return readFile (fifo); });

    if (pending.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        ADD_FAILURE() << "reading a FIFO blocked";
        const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close (fd);
    }

    expectRefusedUntouched (pending.get(), fifo);
}

// At most as many samples as two seconds of eight channels at 384 kHz are read; a file whose
// first two seconds hold more is refused before its audio is read. 8-bit sparse files: a few
// megabytes that take no disk space, their holes reading as full-scale DC.
TEST (ImpulseResponseReader, RefusesMoreAudioThanEightChannelsAt384kHz)
{
    TempFolder tmp;

    struct Case { const char* name; juce::uint32 rate; juce::uint32 frames; bool loads; };
    const Case cases[] = {
        { "at limit.wav", 384000, 768000, true },      // 8 x 768000 = 6144000 samples
        { "longer.wav", 384000, 800000, true },        // the third second is not read
        { "over limit.wav", 384001, 768002, false },   // 6144016 samples in two seconds
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = tmp[c.name];
        writeChunks (file, "RIFF", "WAVE", { { "fmt ", wavFormat (8, c.rate, 8) }, { "data", {}, 8 * (juce::int64) c.frames } });
        ASSERT_TRUE (extendSparse (file, 44 + 8 * (juce::int64) c.frames));

        const auto r = readFile (file);

        if (c.loads)
        {
            ASSERT_TRUE (r.ok) << r.error;
            EXPECT_EQ (r.ir.mono.getNumSamples(), 768000);
            EXPECT_EQ (r.ir.description, "2000 ms, 384.0 kHz, stereo summed to mono");
        }
        else
        {
            expectRefusedUntouched (r, file);
            EXPECT_EQ (r.error, "Couldn't read over limit.wav (its first two seconds hold more audio than eight channels at 384 kHz).");
        }
    }
}

// Every format the framework's readers took reads the same samples as they did: integer samples
// scaled to -1..+1, floats as stored, Vorbis as its decoder gives it, the channels averaged in
// order. MP3 is decoded by another decoder, which leaves out the encoder's delay and padding as
// the file's encoder information says: past that delay the two agree closely.
TEST (ImpulseResponseReader, ReadsTheSameSamplesAsTheFrameworksReaders)
{
    TempFolder tmp;

    struct Case { const char* name; int bits; };
    const Case cases[] = {
        { "u8.wav", 8 }, { "s16.wav", 16 }, { "s24.wav", 24 }, { "f32.wav", 32 },
        { "s8.aif", 8 }, { "s16.aif", 16 }, { "s24.aif", 24 },
        { "s16.flac", 16 }, { "s24.flac", 24 }, { "vorbis.ogg", 0 }, { "layer3.mp3", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = tmp[c.name];
        const auto ext = file.getFileExtension();

        if (ext == ".ogg" || ext == ".mp3")
        {
            const int format = ext == ".ogg" ? madefiles::vorbis : madefiles::mp3;
            ASSERT_TRUE (madefiles::encode (file.getFullPathName().toStdString(), format, 44100, 2, 30000));
        }
        else if (ext == ".flac")
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (
                file.createOutputStream().release(), 44100.0, 3, c.bits, {}, 0));
            ASSERT_NE (writer, nullptr);
            juce::AudioBuffer<float> buffer (3, 30000);
            for (int ch = 0; ch < 3; ++ch)
                for (int i = 0; i < 30000; ++i)
                    buffer.setSample (ch, i, 0.9f * madefiles::madeSample (ch, i, 44100));
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, 30000));
        }
        else
        {
            ASSERT_TRUE (writeAudio (file, 44100.0, 3, 30000, c.bits, [] (int ch, int i) { return 0.9f * madefiles::madeSample (ch, i, 44100); }));
        }

        // The framework's reader, used as the reader of impulse responses was before.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        const auto nch = (int) reader->numChannels;
        const auto length = (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) (reader->sampleRate * 2.0));
        juce::AudioBuffer<float> all (nch, length), before (1, length);
        reader->read (all.getArrayOfWritePointers(), nch, 0, length);
        before.clear();
        for (int ch = 0; ch < nch; ++ch)
            before.addFrom (0, 0, all, ch, 0, length, 1.0f / (float) nch);

        const auto r = readFile (file);
        ASSERT_TRUE (r.ok) << r.error;
        EXPECT_EQ (r.ir.sampleRate, reader->sampleRate);
        EXPECT_EQ (r.ir.numChannels, nch);

        if (ext != ".mp3")
        {
            ASSERT_EQ (r.ir.mono.getNumSamples(), length);

            for (int i = 0; i < length; ++i)
                ASSERT_EQ (r.ir.mono.getSample (0, i), before.getSample (0, i)) << i;
        }
        else
        {
            // Aligned on the largest cross-correlation within the first 3000 samples of delay.
            const auto& now = r.ir.mono;
            int delay = 0;
            double best = -1.0;

            for (int d = 0; d < 3000; ++d)
            {
                double sum = 0.0;
                for (int i = 0; i < 10000; ++i)
                    sum += (double) now.getSample (0, i) * before.getSample (0, i + d);
                if (sum > best)
                    best = sum, delay = d;
            }

            double error = 0.0, energy = 0.0;
            for (int i = 0; i < 20000; ++i)
            {
                const double e = now.getSample (0, i) - before.getSample (0, i + delay);
                error += e * e;
                energy += (double) now.getSample (0, i) * now.getSample (0, i);
            }

            // The encoder's 576 samples and the decoder's 529 no longer come first.
            EXPECT_EQ (delay, 576 + 529);
            EXPECT_LT (juce::Decibels::gainToDecibels (std::sqrt (error / energy)), -90.0);
        }
    }
}

// An MP3 is read to its first two seconds or its end whether or not its encoder wrote an
// information frame: without one (lame or ffmpeg writing to a pipe) its length is only an
// estimate, which must not cut the response short. 3 s of a decaying room tail at 48 kHz, with
// and without the frame, and 1 s without it, whose 43 frames all play.
TEST (ImpulseResponseReader, ReadsAnMp3ToTwoSecondsWhateverItsHeaderSays)
{
    TempFolder tmp;
    const auto tail = [] (int ch, std::int64_t i) { return madefiles::decayingNoise (ch, i, 48000); };

    struct Case { const char* name; std::function<bool (const std::string&)> make; int length; const char* text; };
    const Case cases[] = {
        { "with information frame.mp3", [&tail] (const std::string& path) { return madefiles::encode (path, madefiles::mp3, 48000, 2, 3 * 48000, tail); },
          96000, "2000 ms, 48.0 kHz, stereo summed to mono" },
        { "without information frame.mp3", madefiles::mp3WithoutInformationFrame (3 * 48000, [] (madefiles::Bytes&) {}),
          96000, "2000 ms, 48.0 kHz, stereo summed to mono" },
        { "one second without information frame.mp3", madefiles::mp3WithoutInformationFrame (48000, [] (madefiles::Bytes&) {}),
          43 * 1152, "1032 ms, 48.0 kHz, stereo summed to mono" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = tmp[c.name];
        ASSERT_TRUE (c.make (file.getFullPathName().toStdString()));

        const auto r = readFile (file);
        ASSERT_TRUE (r.ok) << r.error;
        EXPECT_EQ (r.ir.mono.getNumSamples(), c.length);
        EXPECT_EQ (r.ir.sampleRate, 48000.0);
        EXPECT_EQ (r.ir.description, c.text);
    }
}

// A response whose name is not UTF-8 (a Latin-1 name from an old archive) loads through the
// juce::File that a folder listing gives, and that a file URL (as the file chooser hands back
// its choice) gives again: both keep the name's bytes, which the reader opens as they are.
TEST (ImpulseResponseReader, ReadsANameThatIsNotUtf8)
{
    TempFolder tmp;
    const std::string raw = tmp.dir.getFullPathName().toStdString() + "/caf\xe9.wav";
    ASSERT_TRUE (writeAudio (tmp["made.wav"], 48000.0, 1, 4800));
    ASSERT_EQ (::rename (tmp["made.wav"].getFullPathName().toRawUTF8(), raw.c_str()), 0);

    juce::File listed;
    for (const auto& entry : juce::RangedDirectoryIterator (tmp.dir, false, "*"))
        listed = entry.getFile();

    for (const auto& file : { listed, juce::URL (listed).getLocalFile() })
    {
        EXPECT_EQ (file.getFullPathName().toStdString(), raw);
        const auto r = readFile (file);
        EXPECT_TRUE (r.ok) << r.error;
        EXPECT_EQ (r.ir.description, "100 ms, 48.0 kHz");
    }
}
