#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// Needle meter of an amp's output level. The scale runs from -20 dB (needle at -48 degrees)
// to +3 dB (+48 degrees), widening towards the top.
class VUMeter : public juce::Component
{
public:
    VUMeter();
    ~VUMeter() override;

    void paint (juce::Graphics&) override;

    // Needle angle in degrees from straight up, clockwise positive, for a level in dB.
    // A level that is not a number reads as the bottom of the scale.
    static float needleDegrees (float db);

    // Level the needle heads for when the output peak (linear) is `peak`: -82 dB for
    // silence, about +12 dB at full scale.
    static float targetDb (float peak);

    // One meter tick: moves levelDb a quarter of the way to the target for `peak` and
    // repaints.
    void followPeak (float peak);

    juce::String caption;
    float levelDb = -30.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeter)
};
} // namespace ui
