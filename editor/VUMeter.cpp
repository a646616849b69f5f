/*
 * Drives the meter's needle from output peaks and paints its face. Each tick calls followPeak or
 * jumpToPeak, which turn the peak into dB through targetDb and pass the result to showLevel.
 * showLevel repaints only the old and new needle areas. paint and needleArea share the same
 * geometry (dialOf) and angle mapping (needleDegrees), so the repainted regions match what is
 * drawn.
 */
#include "VUMeter.h"

#include "KelmLookAndFeel.h"
#include "Palette.h"

#include <cmath>

namespace ui
{
namespace
{
// Scale marks in dB. Marks above 0 are drawn red, and those picked by isNumbered also get a
// number.
constexpr float kMarks[] = { -20.0f, -10.0f, -7.0f, -5.0f, -3.0f, -1.0f, 0.0f, 1.0f, 2.0f, 3.0f };

bool isNumbered (float v)
{
    return v == -20.0f || v == -10.0f || v == -5.0f || v == 0.0f || v == 3.0f;
}

// Degrees go to radians through pi/180. Screen y grows downward, so the cosine term is subtracted.
juce::Point<float> polar (float cx, float py, float d, float degrees)
{
    const float a = degrees * 0.017453292f;
    return { cx + d * std::sin (a), py - d * std::cos (a) };
}

// Pivot (cx, py) and scale length L of a meter w by h. The scale is 0.78 h long, shortened
// where the numbers above the top marks (at 1.12 L from the pivot, 12 high) would otherwise
// run off the top edge, as they do on a short meter.
struct Dial
{
    float cx, py, L;
};

Dial dialOf (float w, float h)
{
    // Example: a meter 200 high has its pivot at 192 and L = min(156, 185 / 1.12 ≈ 165) = 156. A
    // meter 60 high gets L = min(46.8, 45 / 1.12 ≈ 40.2) ≈ 40.2, so its scale is shortened.
    const float py = h - 8.0f;
    return { w / 2.0f, py, juce::jmin (0.78f * h, (py - 7.0f) / 1.12f) };
}

constexpr float kNeedleLength = 0.98f;   // of the scale length
constexpr float kCapRadius = 5.0f;
} // namespace

VUMeter::VUMeter() = default;
VUMeter::~VUMeter() = default;

float VUMeter::needleDegrees (float db)
{
    if (std::isnan (db) || db < -20.0f)
        return -48.0f;
    // n runs from 0 to 1 across the scale, and n(0.55 + 0.45 n) spreads the top wider. For
    // example, -10 dB gives about -16.9 degrees, 0 dB gives n ≈ 0.87 and about +30.6 degrees, and
    // +3 dB or more gives +48.
    const float n = (juce::jmin (db, 3.0f) + 20.0f) / 23.0f;
    return -48.0f + 96.0f * n * (0.55f + 0.45f * n);
}

float VUMeter::targetDb (float peak)
{
    // The tiny offset keeps log10 finite. A peak of 0 gives -120, limited to -100, plus 18, which
    // is -82. A peak of 1 gives 20 log10(0.5) + 18 ≈ +12.
    const float x = 0.5f * peak + 0.000001f;
    return x > 0.0f ? juce::jmax (20.0f * std::log10 (x), -100.0f) + 18.0f : -82.0f;
}

void VUMeter::followPeak (float peak)
{
    const float target = targetDb (peak);
    // From -30 towards -82, one tick moves the level to -43.
    const float next = levelDb + 0.25f * (target - levelDb);
    // An infinite peak would leave the level stuck at not-a-number from the next tick on.
    showLevel (std::isfinite (next) ? next : target);
}

void VUMeter::jumpToPeak (float peak)
{
    showLevel (targetDb (peak));
}

void VUMeter::showLevel (float db)
{
    levelDb = db;
    const float degrees = needleDegrees (db);
    // The angle is compared with the last repainted one, not the last computed one, so small moves
    // add up until they become visible.
    if (std::abs (degrees - repaintedDegrees) >= kVisibleStepDegrees)
    {
        repaint (needleArea (repaintedDegrees).getUnion (needleArea (degrees)));
        repaintedDegrees = degrees;
    }
}

juce::Rectangle<int> VUMeter::needleArea (float degrees) const
{
    const auto d = dialOf ((float) getWidth(), (float) getHeight());
    const juce::Point<float> pivot (d.cx, d.py);
    // Half the needle's width and the anti-aliasing around it, and the cap over its base.
    return juce::Rectangle<float> (pivot, polar (d.cx, d.py, kNeedleLength * d.L, degrees))
        .expanded (3.0f)
        .getUnion (juce::Rectangle<float> (2.0f * (kCapRadius + 1.0f), 2.0f * (kCapRadius + 1.0f)).withCentre (pivot))
        .getSmallestIntegerContainer();
}

void VUMeter::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff7f1e1), 0.0f, 0.0f,
                                             juce::Colour (0xffe9dfc6), 0.0f, h, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    g.setColour (juce::Colour (0x3334466b));
    g.drawRoundedRectangle (3.0f, 3.0f, juce::jmax (w - 6.0f, 0.0f), juce::jmax (h - 6.0f, 0.0f), 5.0f, 4.0f);
    g.setColour (palette::plateInk);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.0f, 1.5f);

    const auto smallFont = KelmLookAndFeel::labelFont (10.0f, true);
    g.setFont (smallFont);
    const auto [cx, py, L] = dialOf (w, h);
    const juce::Colour red (0xffb0201a);

    for (const float v : kMarks)
    {
        const float a = needleDegrees (v);
        g.setColour (v > 0.0f ? red : palette::plateInk);
        g.drawLine ({ polar (cx, py, 0.86f * L, a), polar (cx, py, L, a) }, 1.8f);

        if (isNumbered (v))
        {
            const auto text = (v > 0.0f ? "+" : "") + juce::String ((int) v);
            const auto p = polar (cx, py, 1.12f * L, a);
            g.drawText (text, juce::Rectangle<float> (p.x - 12.0f, p.y - 6.0f, 24.0f, 12.0f),
                        juce::Justification::centred, true);
        }
    }

    g.setColour (palette::plateInk);
    g.setFont (KelmLookAndFeel::labelFont (14.0f, true));
    g.drawText ("VU", juce::Rectangle<float> (cx - 20.0f, py - 0.42f * L - 8.0f, 40.0f, 16.0f),
                juce::Justification::centred, false);

    g.setFont (smallFont);
    g.drawText (caption, juce::Rectangle<float> (8.0f, 4.0f, juce::jmax (w - 16.0f, 0.0f), juce::jmax (h - 8.0f, 0.0f)),
                juce::Justification::bottomLeft, true);

    g.setColour (juce::Colour (0xff111111));
    g.drawLine ({ { cx, py }, polar (cx, py, kNeedleLength * L, needleDegrees (levelDb)) }, 1.6f);
    g.fillEllipse (cx - kCapRadius, py - kCapRadius, 2.0f * kCapRadius, 2.0f * kCapRadius);
}
} // namespace ui
