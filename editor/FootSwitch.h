#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// A pedal's stomp button: an LED (lit with a glow when on) above a round metal cap whose
// outline thickens under the mouse. The owner makes it toggle and binds it to the pedal.
class FootSwitch : public juce::Button
{
public:
    explicit FootSwitch (const juce::String& name = "footswitch");
    ~FootSwitch() override;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FootSwitch)
};
} // namespace ui
