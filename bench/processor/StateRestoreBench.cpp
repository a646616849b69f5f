// Restoring a saved state through the processor: a real one, one swollen with attributes on
// its root element, which the reader refuses instead of parsing, and ones that name impulse
// responses with junk or a gigabyte of zeros behind their audio, a large picture before it,
// without their length in their header, or that end early while another stream's pages go on.

#include "PluginProcessor.h"
#include "AudioFileCases.h"
#include "StateBlob.h"
#include "StateBlobBytes.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

// What a save of a processor with a program chosen writes, with extra attributes on the root.
juce::MemoryBlock savedState (int extraAttributes)
{
    KelmMarquettProcessor proc;
    proc.setCurrentProgram (3);
    juce::MemoryBlock saved;
    proc.getStateInformation (saved);

    std::string xml (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9);
    std::string extra;
    for (int i = 0; i < extraAttributes; ++i)
        extra += " a" + std::to_string (i) + "=\"\"";
    xml.insert (xml.find (">", xml.find ("<KelmMarquett ")), extra);

    return kelm::test::blobAroundText (xml);
}

void BM_RestoreState (benchmark::State& state)
{
    const auto blob = savedState (static_cast<int> (state.range (0)));
    KelmMarquettProcessor proc;

    for (auto _ : state)
        proc.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    state.SetBytesProcessed (state.iterations() * static_cast<int64_t> (blob.getSize()));
}

} // namespace

// Argument: attributes added to the root of a real state (0: the state as saved).
BENCHMARK (BM_RestoreState)->Arg (0)->Arg (200000)->Unit (benchmark::kMicrosecond);

namespace
{

using namespace kelm::madefiles;

// Stereo Ogg Vorbis of 1.5 s with megabytes of random junk behind it.
std::function<bool (const std::string&)> vorbisWithJunk (int megabytes)
{
    return encodedThen (vorbis, 48000, 2, 72000, [megabytes] (Bytes& b) {
        const auto junk = randomBytes (size_t (megabytes) << 20, 11);
        b.insert (b.end(), junk.begin(), junk.end()); });
}

// Restores a state that names a response file, made once per run under the given name; `loads`
// says whether the reader takes the file or refuses it (as damaged or beyond its budgets).
void BM_RestoreStateWithResponse (benchmark::State& state, const char* fileName, std::function<bool (const std::string&)> make,
                                  bool loads)
{
    static TempDir dir;
    const auto path = dir[fileName];

    if (! std::filesystem::exists (path) && ! make (path))
    {
        state.SkipWithError ("the response file could not be made");
        return;
    }

    KelmMarquettProcessor proc;
    kelm::StateProperties properties;
    properties.irPath[0] = path;
    juce::MemoryBlock blob;
    kelm::writeStateBlob (proc.apvts.copyState(), properties, blob);

    for (auto _ : state)
        proc.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    if (proc.irLoaded[0].load() != loads)
        state.SkipWithError (loads ? "the response did not load" : "the response loaded");
    else if (! loads)
        state.SetLabel ("refused");
}

} // namespace

BENCHMARK_CAPTURE (BM_RestoreStateWithResponse, ogg_junk_0MB, "junk 0.ogg", vorbisWithJunk (0), true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_RestoreStateWithResponse, ogg_junk_40MB, "junk 40.ogg", vorbisWithJunk (40), true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_RestoreStateWithResponse, ogg_junk_200MB, "junk 200.ogg", vorbisWithJunk (200), true)->Unit (benchmark::kMillisecond);
// A 20-minute mono FLAC whose header leaves its length open.
BENCHMARK_CAPTURE (BM_RestoreStateWithResponse, flac_20min_open_length, "twenty minutes.flac",
                   encodedThen (flac16, 48000, 1, 20 * 60 * 48000, clearFlacLength), true)->Unit (benchmark::kMillisecond);
// Half a second of WAV, then 1 GB of zeros (a sparse file) that its RIFF size takes in.
BENCHMARK_CAPTURE (BM_RestoreStateWithResponse, wav_1GB_zeros_after, "zeros after.wav",
                   [] (const std::string& path) { return wavWithZerosAfter (path, std::int64_t (1) << 30); }, true)->Unit (benchmark::kMillisecond);
// A second of Ogg Vorbis with a 40 MB cover picture in its comment header, beyond the reader's
// budget for what comes before the audio: refused.
BENCHMARK_CAPTURE (BM_RestoreStateWithResponse, ogg_40MB_picture, "picture.ogg",
                   [] (const std::string& path) { return oggWithPicture (path, vorbis, std::int64_t (40) << 20); }, false)->Unit (benchmark::kMillisecond);
// Ogg Vorbis and FLAC cut after half a second into a file of 1 GB of zeros (sparse): refused.
BENCHMARK_CAPTURE (BM_RestoreStateWithResponse, ogg_cut_1GB_zeros_after, "cut.ogg",
                   [] (const std::string& path) { return cutIntoZeros (path, vorbis, std::int64_t (1) << 30); }, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_RestoreStateWithResponse, flac_cut_1GB_zeros_after, "cut.flac",
                   [] (const std::string& path) { return cutIntoZeros (path, flac16, std::int64_t (1) << 30); }, false)->Unit (benchmark::kMillisecond);
// A second of Ogg Vorbis with a 3.5 MB comment (a cover picture), within the budget: it loads.
BENCHMARK_CAPTURE (BM_RestoreStateWithResponse, ogg_3_5MB_comment, "comment.ogg",
                   [] (const std::string& path) { return oggWithPicture (path, vorbis, 3500000 * 3 / 4); }, true)->Unit (benchmark::kMillisecond);
// 0.4 s of Ogg Vorbis that stops without its end-of-stream page, then 200 MB of another
// stream's pages: refused.
BENCHMARK_CAPTURE (BM_RestoreStateWithResponse, ogg_ended_early_200MB_other_stream, "ended early.ogg",
                   [] (const std::string& path) { return oggEndedEarlyThenOtherStream (path, std::int64_t (200) << 20); }, false)->Unit (benchmark::kMillisecond);
