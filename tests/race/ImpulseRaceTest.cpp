// Loading, restoring and removing impulse responses while another thread processes audio and
// a third reads what the editor shows. Built on its own with ThreadSanitizer, which fails the
// run on any data race; without it, it still checks that nothing crashes and that the output
// stays finite.

#include "PluginProcessor.h"
#include "../processor/TestAudioFiles.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace kelm::testfiles;

TEST (ImpulseRace, LoadsRestoresAndRemovalsWhileAudioRuns)
{
    TempFolder tmp;
    const juce::File files[] = { tmp["a.wav"], tmp["b.aiff"] };
    ASSERT_TRUE (writeAudio (files[0], 48000.0, 2, 9600));
    ASSERT_TRUE (writeAudio (files[1], 44100.0, 1, 2205));

    KelmMarquettProcessor proc;
    proc.prepareToPlay (48000.0, 256);

    juce::String error;
    ASSERT_TRUE (proc.loadImpulse (0, files[0], error)) << error;
    const auto saved = [&proc] { juce::MemoryBlock b; proc.getStateInformation (b); return b; }();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    // The host's audio thread: the wrappers hold the callback lock around each block.
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        int n = 0;

        while (! stop.load())
        {
            for (int i = 0; i < 256; ++i, ++n)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.2f * std::sin (0.05f * (float) n));

            {
                const juce::ScopedLock lock (proc.getCallbackLock());
                proc.processBlock (buffer, midi);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite = false;

            ++blocks;
        }
    });

    // The editor's polling timer.
    std::thread editor ([&] {
        while (! stop.load())
        {
            for (int side = 0; side < 2; ++side)
            {
                const auto loaded = proc.irLoaded[side].load();
                const auto path = proc.getIrPath (side);
                const auto info = proc.getIrInfo (side);
                juce::ignoreUnused (loaded, path.length(), info.length());
            }

            juce::ignoreUnused (proc.getCurrentProgram(), proc.uiScale.load(), proc.uiHeight.load());
            std::this_thread::yield();
        }
    });

    // The message thread and a host restoring state from another thread, taking turns.
    for (int round = 0; round < 200; ++round)
    {
        const int side = round % 2;
        juce::String e;

        switch (round % 5)
        {
            case 0:
            case 1:
            case 2:
                EXPECT_TRUE (proc.loadImpulse (side, files[(round / 2) % 2], e)) << e;
                break;
            case 3:
                proc.setStateInformation (saved.getData(), (int) saved.getSize());
                break;
            case 4:
                proc.clearImpulse (side);
                proc.setCurrentProgram (round % 8);
                break;
        }

        if (round % 50 == 49)
        {
            juce::MemoryBlock b;
            proc.getStateInformation (b);
        }
    }

    // Let the audio thread pick up the last responses.
    const int target = blocks.load() + 50;
    while (blocks.load() < target)
        std::this_thread::yield();

    stop = true;
    audio.join();
    editor.join();

    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 50);
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
