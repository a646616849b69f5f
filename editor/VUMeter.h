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

    // One meter tick: moves levelDb a quarter of the way to the target for `peak`.
    void followPeak (float peak);

    // Sets levelDb to the target for `peak` at once: the first tick after the meter was out
    // of sight shows the level of now, not a needle swinging from a stale one.
    void jumpToPeak (float peak);

    // The smallest needle movement, in degrees, that is worth a repaint: about a twentieth of
    // a pixel at the needle's tip in the largest window.
    static constexpr float kVisibleStepDegrees = 0.05f;

    juce::String caption;
    float levelDb = -30.0f;

private:
    // Stores the level and, when the needle has moved visibly since the last repaint, repaints
    // where it was and where it is now (at silence the needle rests on its stop, so a
    // falling level repaints nothing).
    void showLevel (float db);

    // The area the needle at this angle covers, with its cap: all a needle move repaints.
    juce::Rectangle<int> needleArea (float degrees) const;

    float repaintedDegrees = needleDegrees (levelDb);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VUMeter)
};
} // namespace ui
