// Restoring a saved state through the processor: a real one, one swollen with attributes on
// its root element, which the reader refuses instead of parsing, and ones that name impulse
// responses with junk behind their audio or without their length in their header.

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

// A response file made once per run: `junkMegabytes` of random bytes behind 1.5 s of stereo Ogg
// Vorbis, or (with junkMegabytes < 0) a 20-minute mono FLAC whose header leaves its length open.
std::string responseFile (int junkMegabytes)
{
    static kelm::madefiles::TempDir dir;
    using namespace kelm::madefiles;
    const auto path = dir[junkMegabytes < 0 ? "twenty minutes.flac" : "junk " + std::to_string (junkMegabytes) + ".ogg"];

    if (! std::filesystem::exists (path))
    {
        if (junkMegabytes < 0)
            encodedThen (flac16, 48000, 1, 20 * 60 * 48000, clearFlacLength) (path);
        else
            encodedThen (vorbis, 48000, 2, 72000, [junkMegabytes] (Bytes& b) {
                const auto junk = randomBytes (size_t (junkMegabytes) << 20, 11);
                b.insert (b.end(), junk.begin(), junk.end()); }) (path);
    }

    return path;
}

void BM_RestoreStateWithResponse (benchmark::State& state)
{
    KelmMarquettProcessor proc;
    kelm::StateProperties properties;
    properties.irPath[0] = responseFile (static_cast<int> (state.range (0)));
    juce::MemoryBlock blob;
    kelm::writeStateBlob (proc.apvts.copyState(), properties, blob);

    for (auto _ : state)
        proc.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    if (! proc.irLoaded[0].load())
        state.SkipWithError ("the response did not load");
}

} // namespace

// Argument: megabytes of junk behind an Ogg Vorbis response; -1 a 20-minute FLAC of open length.
BENCHMARK (BM_RestoreStateWithResponse)->Arg (0)->Arg (40)->Arg (200)->Arg (-1)->Unit (benchmark::kMillisecond);
