#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelm::test
{
// Puts a component on the screen as a window of its own and shows it, for tests of what a
// component does while the user can see it (isShowing()); takes it off the screen again
// when it goes.
class OnScreen
{
public:
    explicit OnScreen (juce::Component& c);
    ~OnScreen();

private:
    juce::Component& component;

    JUCE_DECLARE_NON_COPYABLE (OnScreen)
};
} // namespace kelm::test
