#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Benchmark entry point: JUCE's GUI subsystem (fonts, images, message manager) lives for
// the whole run.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
