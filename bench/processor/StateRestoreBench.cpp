// Restoring a saved state through the processor: a real one, and one swollen with attributes
// on its root element, which the reader refuses instead of parsing.

#include "PluginProcessor.h"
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
