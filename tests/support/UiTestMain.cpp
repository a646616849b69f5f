#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Test entry point for the editor and scene tests: JUCE's GUI subsystem (message manager,
// fonts, desktop) lives for the whole run, as it does inside a host.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
