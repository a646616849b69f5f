#pragma once

// Audio files written by the tests into a temporary folder: well-formed files through the
// framework's writers, and hand-made headers for files that lie about their contents.

#include "AudioFileCases.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <functional>
#include <unistd.h>
#include <vector>

namespace kelm::testfiles
{

// A fresh folder below the system temp folder, deleted with the object. Its name is unique
// across processes, since the test runner starts several at once.
struct TempFolder
{
    TempFolder()
        : dir (juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("kelm-test-" + juce::String ((int) ::getpid()) + "-"
                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
    {
        dir.createDirectory();
    }

    ~TempFolder() { dir.deleteRecursively(); }

    juce::File operator[] (const juce::String& name) const { return dir.getChildFile (name); }

    juce::File dir;
};

// Sample value of channel ch at index i, used by writeAudio when no generator is given: a
// decaying signal that differs between channels.
inline float defaultSample (int ch, int i)
{
    return 0.5f * std::exp (-0.001f * static_cast<float> (i)) * (ch % 2 == 0 ? 1.0f : -0.5f)
         * (1.0f + 0.1f * static_cast<float> (ch));
}

// Writes numSamples frames through the framework's WAV or AIFF writer (chosen by extension).
inline bool writeAudio (const juce::File& file, double rate, int channels, int numSamples, int bits = 24,
                        std::function<float (int, int)> sample = defaultSample)
{
    std::unique_ptr<juce::AudioFormat> format;

    if (file.hasFileExtension ("aif;aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, static_cast<unsigned int> (channels), bits, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // now owned by the writer

    juce::AudioBuffer<float> buffer (channels, std::max (numSamples, 1));

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, sample (ch, i));

    return writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
}

using madefiles::Writer;

// One chunk of a RIFF or AIFF file. Its header declares the size of its bytes unless `declared`
// says otherwise (a file cut short, or a damaged size field). A whole chunk of odd size is
// followed by a pad byte unless `padded` is false.
struct Chunk
{
    const char* type;
    madefiles::Bytes bytes;
    juce::int64 declared = -1;
    bool padded = true;

    juce::int64 declaredSize() const { return declared >= 0 ? declared : static_cast<juce::int64> (bytes.size()); }
};

// Writes a container ("RIFF", "RF64" or "FORM") of the given form type ("WAVE", "AIFF",
// "AIFC") holding the chunks. The container's size is what the chunk headers declare, as in a
// file that was whole before it was cut; RF64 leaves it to its ds64 chunk.
inline void writeChunks (const juce::File& file, const char* container, const char* form,
                         const std::vector<Chunk>& chunks)
{
    const bool bigEndian = std::strcmp (container, "FORM") == 0;
    juce::int64 total = 4;

    for (const auto& c : chunks)
        total += 8 + c.declaredSize() + (c.declaredSize() & 1);

    Writer out;
    out.text (container);
    out.put (std::strcmp (container, "RF64") == 0 ? 0xffffffffu : static_cast<juce::uint32> (total), 4, bigEndian);
    out.text (form);

    for (const auto& c : chunks)
    {
        out.text (c.type).put (static_cast<juce::uint32> (c.declaredSize()), 4, bigEndian).add (c.bytes);

        if (c.padded && (c.bytes.size() & 1) != 0 && c.declaredSize() == static_cast<juce::int64> (c.bytes.size()))
            out.fill (1, 0);
    }

    file.replaceWithData (out.data.data(), out.data.size());
}

// The body of a WAV format chunk.
inline madefiles::Bytes wavFormat (int channels, juce::uint32 rate, int bits, int format = 1)
{
    const auto blockAlign = static_cast<juce::uint32> (channels * bits / 8);
    return Writer().le (static_cast<juce::uint32> (format), 2).le (static_cast<juce::uint32> (channels), 2).le (rate, 4)
                  .le (rate * blockAlign, 4).le (blockAlign, 2).le (static_cast<juce::uint32> (bits), 2);
}

// The body of an AIFF COMM chunk at 44.1 kHz.
inline madefiles::Bytes aiffCommon (int channels, juce::uint32 frames, int bits)
{
    return Writer().be (static_cast<juce::uint32> (channels), 2).be (frames, 4).be (static_cast<juce::uint32> (bits), 2)
                  .be (0x400e, 2).be (0xac440000, 4).be (0, 4); // 44100 as an 80-bit extended float
}

// An AIFF SSND body: offset and block size 0, then the sample bytes.
inline madefiles::Bytes aiffSound (const madefiles::Bytes& samples)
{
    return Writer().be (0, 4).be (0, 4).add (samples);
}

// 16-bit samples of a small constant value (0x1000), in either byte order.
inline madefiles::Bytes pcm16Samples (size_t count)
{
    return Writer().fill (count * 2, 0x10);
}

// A RIFF/WAVE file of a format and a data chunk whose fields can be set to any value.
struct WavHeader
{
    juce::uint16 format = 1; // 1 PCM, 3 float
    juce::uint16 channels = 1;
    juce::uint32 sampleRate = 48000;
    juce::uint16 bits = 16;
    juce::uint32 declaredDataBytes = 0;     // the data chunk's size field
    madefiles::Bytes data;                  // the bytes actually present after it
};

inline void writeRawWav (const juce::File& file, const WavHeader& h)
{
    writeChunks (file, "RIFF", "WAVE", { { "fmt ", wavFormat (h.channels, h.sampleRate, h.bits, h.format) },
                                         { "data", h.data, h.declaredDataBytes } });
}

// A well-formed header for frames of 16-bit PCM whose data is all present.
inline WavHeader pcm16 (int channels, double rate, int frames)
{
    WavHeader h;
    h.channels = static_cast<juce::uint16> (channels);
    h.sampleRate = static_cast<juce::uint32> (rate);
    h.data = pcm16Samples (static_cast<size_t> (frames * channels));
    h.declaredDataBytes = static_cast<juce::uint32> (h.data.size());
    return h;
}

// A big-endian AIFF whose COMM fields and SSND size are given directly, with presentBytes of
// samples present.
inline void writeRawAiff (const juce::File& file, juce::uint16 channels, juce::uint32 declaredFrames,
                          juce::uint16 bits, juce::uint32 ssndBytes, size_t presentBytes)
{
    writeChunks (file, "FORM", "AIFF", { { "COMM", aiffCommon (channels, declaredFrames, bits) },
                                         { "SSND", aiffSound (pcm16Samples (presentBytes / 2)), ssndBytes } });
}


// Makes the file `size` bytes long; bytes past its old end are a hole that reads as zeros and
// takes no space on disk.
inline bool extendSparse (const juce::File& file, juce::int64 size)
{
    return ::truncate (file.getFullPathName().toRawUTF8(), static_cast<off_t> (size)) == 0;
}

using madefiles::returnsWithin;

using madefiles::FileCase;

// A case whose file is written through juce::File.
inline FileCase chunkCase (const char* name, std::function<void (const juce::File&)> write, FileCase::Expect expect)
{
    return { name, [write] (const std::string& path) { write (juce::File (path)); return true; }, expect };
}

// WAV and AIFF files whose chunks declare sizes past the file's end, odd sizes and zero sizes,
// or hold metadata that does not add up, and what loading each should do: those cut short
// before the end of their audio are damaged; those whose audio is whole load, whatever their
// metadata, and whatever follows the audio (it is never read, so a cut there goes unseen).
inline std::vector<FileCase> chunkCases()
{
    const Chunk fmt { "fmt ", wavFormat (1, 48000, 16) };
    const Chunk data { "data", pcm16Samples (480) };
    const Chunk comm { "COMM", aiffCommon (1, 480, 16) };
    const Chunk ssnd { "SSND", aiffSound (pcm16Samples (480)) };

    const auto wav = [=] (std::vector<Chunk> extra) {
        return [chunks = std::move (extra), fmt, data] (const juce::File& f) {
            std::vector<Chunk> all { fmt, data };
            all.insert (all.end(), chunks.begin(), chunks.end());
            writeChunks (f, "RIFF", "WAVE", all);
        };
    };
    const auto aiff = [=] (std::vector<Chunk> extra) {
        return [chunks = std::move (extra), comm, ssnd] (const juce::File& f) {
            std::vector<Chunk> all { comm, ssnd };
            all.insert (all.end(), chunks.begin(), chunks.end());
            writeChunks (f, "FORM", "AIFF", all);
        };
    };

    const auto label = [] (juce::uint32 size, const char* text) {
        return Writer().text ("labl").le (size, 4).le (1, 4).text (text).fill (1, 0);
    };
    const madefiles::Bytes labels = Writer().text ("adtl").add (label (8, "cab"));
    const madefiles::Bytes info = Writer().text ("INFO").text ("INAM").le (4, 4).text ("cab").fill (1, 0);
    const madefiles::Bytes cues = Writer().le (1, 4).le (1, 4).le (0, 4).text ("data").le (0, 4).le (0, 4).le (0, 4);
    const madefiles::Bytes loops = Writer().fill (36, 0);
    const madefiles::Bytes ds64 = Writer().le (4 + 8 + 28 + 8 + 16 + 8 + 960, 8).le (1 << 20, 8).le (480, 8).le (0, 4);
    const madefiles::Bytes markers = Writer().be (2, 2).be (1, 2).be (0, 4).fill (1, 2).text ("ab").fill (1, 0)
                                             .be (2, 2).be (100, 4).fill (1, 3).text ("cab");
    const madefiles::Bytes comment = Writer().be (1, 2).be (0, 4).be (1, 2).be (3, 2).text ("cab").fill (1, 0);

    std::vector<Chunk> flood;
    for (int i = 0; i < 2000; ++i)
        flood.push_back ({ "bext", {} });

    return {
        // Chunks after the audio that run past the end of the file, and intact files with
        // metadata that does not add up.
        chunkCase ("labels cut.wav", wav ({ { "LIST", labels, 1000 } }), FileCase::loads),
        chunkCase ("label past its list.wav", wav ({ { "LIST", Writer().text ("adtl").add (label (100, "cab")) } }), FileCase::loads),
        chunkCase ("empty label.wav", wav ({ { "LIST", Writer().text ("adtl").text ("labl").le (0, 4) } }), FileCase::loads),
        chunkCase ("info cut.wav", wav ({ { "LIST", info, 200 } }), FileCase::loads),
        chunkCase ("other list cut.wav", wav ({ { "LIST", Writer().text ("wavl"), 5000 } }), FileCase::loads),
        chunkCase ("cues cut.wav", wav ({ { "cue ", cues, 4000 } }), FileCase::loads),
        chunkCase ("loops cut.wav", wav ({ { "smpl", loops, 70000 } }), FileCase::loads),
        chunkCase ("format cut.wav", [=] (const juce::File& f) { writeChunks (f, "RIFF", "WAVE", { { "fmt ", fmt.bytes, 3000 }, data }); }, FileCase::damaged),
        chunkCase ("data cut.wav", [=] (const juce::File& f) { writeChunks (f, "RIFF", "WAVE", { fmt, { "data", data.bytes, 96000 } }); }, FileCase::damaged),
        chunkCase ("rf64 data cut.wav", [=] (const juce::File& f) { writeChunks (f, "RF64", "WAVE", { { "ds64", ds64 }, fmt, { "data", data.bytes, 0xffffffff } }); }, FileCase::damaged),
        chunkCase ("2000 empty chunks.wav", wav (flood), FileCase::loads),
        chunkCase ("20000 bytes of cues.wav", wav ({ { "cue ", Writer().fill (20000, 0) } }), FileCase::loads),
        chunkCase ("zero data.wav", [=] (const juce::File& f) { writeChunks (f, "RIFF", "WAVE", { fmt, { "data", {} } }); }, FileCase::empty),
        chunkCase ("zero list.wav", wav ({ { "LIST", {} }, { "cue ", {} } }), FileCase::loads),
        chunkCase ("odd info.wav", wav ({ { "LIST", Writer().text ("INFO").text ("INAM").le (3, 4).text ("cab") }, { "JUNK", { 'x', 'y' } } }), FileCase::loads),
        chunkCase ("odd labels unpadded.wav", wav ({ { "LIST", Writer().text ("adtl").text ("labl").le (5, 4).le (1, 4).fill (1, 0), -1, false } }), FileCase::loads),
        chunkCase ("odd last chunk padded.wav", wav ({ { "LIST", labels }, { "JUNK", { 'x', 'y', 'z' } } }), FileCase::loads),
        chunkCase ("odd last chunk unpadded.wav", wav ({ { "LIST", info }, { "JUNK", { 'x', 'y', 'z' }, -1, false } }), FileCase::loads),
        chunkCase ("odd data.wav", [=] (const juce::File& f) {
              writeChunks (f, "RIFF", "WAVE", { { "fmt ", wavFormat (1, 48000, 8) }, { "data", Writer().fill (481, '\x90') }, { "LIST", info } }); },
          FileCase::loads),
        chunkCase ("rf64.wav", [=] (const juce::File& f) {
              auto sizes = ds64;
              sizes[8] = static_cast<unsigned char> (data.bytes.size()); // the data size, little-endian: 960
              sizes[9] = static_cast<unsigned char> (data.bytes.size() >> 8);
              sizes[10] = 0;
              writeChunks (f, "RF64", "WAVE", { { "ds64", sizes }, fmt, { "data", data.bytes, 0xffffffff } }); },
          FileCase::loads),

        chunkCase ("common cut.aif", [=] (const juce::File& f) { writeChunks (f, "FORM", "AIFF", { { "COMM", comm.bytes, 3000 }, ssnd }); }, FileCase::damaged),
        chunkCase ("sound cut.aif", [=] (const juce::File& f) { writeChunks (f, "FORM", "AIFF", { comm, { "SSND", ssnd.bytes, 96008 } }); }, FileCase::damaged),
        chunkCase ("markers cut.aif", aiff ({ { "MARK", markers, 300 } }), FileCase::loads),
        chunkCase ("marker count.aif", aiff ({ { "MARK", Writer().be (65535, 2).be (1, 2).be (0, 4).fill (1, 2).text ("ab").fill (1, 0) } }), FileCase::loads),
        chunkCase ("comment count.aif", aiff ({ { "COMT", Writer().be (9, 2).add (madefiles::Bytes (comment.begin() + 2, comment.end())) } }), FileCase::loads),
        chunkCase ("instrument cut.aif", aiff ({ { "INST", Writer().fill (20, 0), 400 } }), FileCase::loads),
        chunkCase ("zero markers.aif", aiff ({ { "MARK", {} } }), FileCase::loads),
        chunkCase ("zero category.aif", aiff ({ { "cate", {} } }), FileCase::loads),
        chunkCase ("markers.aif", aiff ({ { "MARK", markers }, { "COMT", comment } }), FileCase::loads),
        chunkCase ("odd chunk padded.aif", [=] (const juce::File& f) { writeChunks (f, "FORM", "AIFF", { comm, { "NAME", { 'c', 'a', 'b' } }, ssnd }); }, FileCase::loads),
        chunkCase ("odd last chunk unpadded.aif", aiff ({ { "ANNO", { 'c', 'a', 'b' }, -1, false } }), FileCase::loads),
    };
}

// The chunk cases and the cases of every format: what users meet.
inline std::vector<FileCase> impulseFileCases()
{
    auto cases = chunkCases();
    for (auto& c : madefiles::fileCases())
        cases.push_back (std::move (c));
    return cases;
}

// The warning that loading a refused case shows.
inline juce::String expectedWarning (const FileCase& c)
{
    const juce::String name (c.name);

    switch (c.expect)
    {
        case FileCase::empty:
            return name + " is empty.";
        case FileCase::notItsFormat:
        {
            const auto ext = juce::File (name).getFileExtension().toLowerCase();
            const auto format = ext == ".mp3" ? "an MP3" : ext == ".flac" ? "a FLAC" : (ext == ".ogg" || ext == ".oga" || ext == ".opus") ? "an Ogg"
                              : ext.startsWith (".aif") ? "an AIFF" : "a WAV";
            return "Couldn't read " + name + " (it is not " + format + " file).";
        }
        case FileCase::unsupported:
            return "Couldn't read " + name + " (its sample rate, channel count or sample format is not supported).";
        case FileCase::damaged:
        case FileCase::loads:
            break;
    }

    return "Couldn't read " + name + " (the file is truncated or damaged).";
}

} // namespace kelm::testfiles
