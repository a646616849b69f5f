#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The parameter state and the convolution engines run timers and threads: give them a
// message manager for the whole run.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
