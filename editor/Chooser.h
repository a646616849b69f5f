#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// A drop-down chooser whose selection changes only through its open list. The framework's
// combo box steps through its items with the arrow keys while it is closed and has the
// keyboard focus (which a click leaves with it), so a stray key would apply the next program
// or setting at once; here those keys pass on to the window, which scrolls. Return still
// opens the list, where the arrow keys move and Return confirms.
class Chooser : public juce::ComboBox
{
public:
    Chooser();
    ~Chooser() override;

    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Chooser)
};
} // namespace ui
