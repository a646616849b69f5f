/*
 * Passes the four arrow keys on to the parent and claims no key-state change, leaving every other
 * key to the combo box.
 */
#include "Chooser.h"

namespace ui
{
Chooser::Chooser() = default;
Chooser::~Chooser() = default;

bool Chooser::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey
        || code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
        return false;
    return juce::ComboBox::keyPressed (key);
}

bool Chooser::keyStateChanged (bool)
{
    return false;
}
} // namespace ui
