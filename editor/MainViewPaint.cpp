// What the main view draws itself: backdrop, ruled lines, title, captions, headings, the
// walnut board behind the "Both Amps" row and the level-match readout.
#include "MainView.h"

#include "BuildVariant.h"
#include "Palette.h"

#include <cmath>

namespace
{
using Font = ui::KelmLookAndFeel;

// Grain of the walnut board: start and end y of each line from x 22 to x 1078.
const float kGrain[14][2] = {
    { 982.0985f, 980.7234f },   { 999.6642f, 999.2581f },   { 991.1331f, 989.9100f },
    { 1030.7217f, 1030.8019f }, { 1027.4434f, 1026.6429f }, { 1065.1292f, 1066.4243f },
    { 1038.8059f, 1038.9742f }, { 987.0832f, 987.8843f },   { 983.8915f, 983.1486f },
    { 1011.8197f, 1012.9476f }, { 1035.1556f, 1036.4164f }, { 1033.5431f, 1034.4744f },
    { 1000.8420f, 1002.0010f }, { 1039.0614f, 1037.7917f },
};

void text (juce::Graphics& g, const juce::String& s, int x, int y, int w, int h, juce::Justification j)
{
    // The last argument makes text that overflows its box end in an ellipsis rather than being cut
    // off.
    g.drawText (s, x, y, w, h, j, true);
}
} // namespace

// Draws one hand-inked horizontal rule across the canvas at height y.
void MainView::inkRule (juce::Graphics& g, float y, int seed) const
{
    juce::Path path;
    path.startNewSubPath (10.0f, y);
    // The fixed seed makes each rule wobble the same way on every repaint, so the rules never
    // flicker; different seeds give different rules.
    juce::Random random (seed);
    // Points every 30 units from x 40 to 1090 (36 points), each moved at most 1.1 units up or
    // down.
    for (int x = 40; x <= 1090; x += 30)
        path.lineTo ((float) x, y + (random.nextFloat() - 0.5f) * 2.2f);

    // Alpha 0x73 keeps the rule at about 45 % of the ink.
    g.setColour (pal2::uiInk.withAlpha ((juce::uint8) 0x73));
    g.strokePath (path, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Turns the level difference in dB into the readout under the match toggle; a positive d names the
// MT 15.
juce::String MainView::matchReadoutText (float d)
{
    // A difference that is not a number says nothing about the two levels: show nothing
    // rather than "nan" or a false "levels even".
    if (! std::isfinite (d))
        return {};
    // Below a quarter decibel the two levels count as equal; for example d = -0.2 gives "levels
    // even".
    if (std::abs (d) < 0.25f)
        return "levels even";
    // The magnitude is shown with one decimal: d = 1.26 gives "MT 15 +1.3 dB to match" and d =
    // -2.04 gives "Handsome +2.0 dB to match".
    return juce::String (d > 0.0f ? "MT 15 +" : "Handsome +") + juce::String (std::abs (d), 1) + " dB to match";
}

void MainView::paint (juce::Graphics& g)
{
    // With no valid background image nothing is drawn here, and the drawing below goes straight
    // onto the component.
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);

    // These rules come before the translation below, so their y values are canvas positions as
    // they stand.
    inkRule (g, 56.0f, 1);
    inkRule (g, 131.0f, 2);
    inkRule (g, 648.0f, 3);
    inkRule (g, 790.0f, 4);
    inkRule (g, 983.0f, 5);

    // A faint drop shadow, the scene's bounds offset by 3 right and 4 down, painted before the
    // scene child draws over it.
    g.setColour (juce::Colour (0x222b2b33));
    g.fillRect (scene.getBounds().translated (3, 4));

    // Logo tile.
    g.setColour (site::walnut);
    g.fillRoundedRectangle (16.0f, 10.0f, 36.0f, 36.0f, 4.0f);
    g.setColour (pal2::paper);
    g.drawRoundedRectangle (19.0f, 13.0f, 30.0f, 30.0f, 2.0f, 1.4f);
    g.setFont (Font::scriptFont (24.0f));
    text (g, juce::String::fromUTF8 ("\xe6\xa3\xae"), 16, 10, 36, 36, juce::Justification::centred); // U+68EE

    g.setColour (pal2::uiInk);
    g.setFont (Font::scriptFont (25.0f));
    text (g, "Kelm Marquett", 62, 6, 300, 28, juce::Justification::left);

    // The build flag chooses between the stereo-input captions and the split-guitar ones below.
    const bool stereo = kelm::kTrueStereoBuild;
    g.setColour (pal2::uiDim);
    g.setFont (Font::labelFont (11.5f, false));
    text (g, stereo ? "true stereo: left input -> Zodadozi 15, right input -> MT 15"
                    : "your studio rig: guitar split to Zodadozi 15 (left) and MT 15 (right)",
          62, 34, 430, 16, juce::Justification::left);
    text (g, "PRESET", 556, 18, 50, 20, juce::Justification::right);
    text (g, "SIZE", 862, 18, 46, 20, juce::Justification::right);

    g.setFont (Font::labelFont (12.0f, true));
    text (g, "YOUR STUDIO", 300, 66, 360, 16, juce::Justification::centred);

    g.setColour (site::walnut);
    g.setFont (Font::scriptFont (19.0f));
    text (g, stereo ? "L in -> Zodadozi 15   |   R in -> MT 15" : "Zodadozi 15 -> left   |   MT 15 -> right",
          280, 86, 400, 24, juce::Justification::centred);

    // The lower rows, drawn where the layout moved them.
    g.addTransform (juce::AffineTransform::translation (0.0f, 180.0f));

    // From the translation on, every y is drawn 180 lower, matching the layout's block move; the
    // heading at 474 appears at 654, beside the cab-size boxes. The transform stays in force for
    // the rest of paint.
    g.setColour (pal2::uiInk);
    g.setFont (Font::scriptFont (17.0f));
    text (g, "Zodadozi 15", 16, 474, 300, 22, juce::Justification::left);
    text (g, "Amp levels", 456, 474, 190, 22, juce::Justification::left);
    text (g, "MT 15", 676, 474, 300, 22, juce::Justification::left);

    g.setColour (site::muted);
    g.setFont (Font::labelFont (11.0f, false));
    text (g, "CAP", 16, 566, 40, 14, juce::Justification::left);
    text (g, "EDGE", 196, 566, 40, 14, juce::Justification::right);
    text (g, "CAP", 676, 566, 40, 14, juce::Justification::left);
    text (g, "EDGE", 856, 566, 40, 14, juce::Justification::right);

    g.setColour (pal2::uiInk.withAlpha ((juce::uint8) 0x59));
    // Dividers at x 440 and 660 set the "Amp levels" column apart from the two side rows.
    g.drawLine (440.0f, 476.0f, 440.0f, 602.0f, 1.0f);
    g.drawLine (660.0f, 476.0f, 660.0f, 602.0f, 1.0f);

    g.setColour (pal2::uiInk);
    g.setFont (Font::scriptFont (20.0f));
    text (g, "Pedalboard", 16, 614, 160, 24, juce::Justification::left);

    g.setColour (juce::Colour (0xff4b4a46));
    g.setFont (Font::labelFont (12.0f, false));
    text (g, "guitar -> Riot -> Yellow Drive -> Vizuv -> Harm Trem -> Timeline -> BlueSky -> split to both amps"
             "      scroll sideways for more  >",
          170, 618, 916, 18, juce::Justification::left);

    // Walnut board behind the "Both Amps" row.
    g.setColour (juce::Colour (0x33000000));
    // Shadow of the board, offset 2 right and 3 down from the board drawn next.
    g.fillRoundedRectangle (14.0f, 979.0f, 1076.0f, 112.0f, 8.0f);
    // A vertical gradient from a lighter walnut at the top to a darker one at the bottom.
    g.setGradientFill (juce::ColourGradient (site::walnut.brighter (0.15f), 12.0f, 976.0f,
                                             site::walnut.darker (0.35f), 12.0f, 1088.0f, false));
    g.fillRoundedRectangle (12.0f, 976.0f, 1076.0f, 112.0f, 8.0f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x14));
    // Each grain line runs across the board between its two stored heights, at low alpha.
    for (auto& line : kGrain)
        g.drawLine (22.0f, line[0], 1078.0f, line[1], 1.0f);

    g.setColour (site::plaster.withAlpha ((juce::uint8) 0x40));
    g.drawRoundedRectangle (13.0f, 977.0f, 1074.0f, 110.0f, 8.0f, 1.0f);

    g.setColour (site::plaster);
    g.setFont (Font::scriptFont (24.0f));
    text (g, "Both amps", 30, 994, 180, 30, juce::Justification::left);

    g.setColour (site::plaster.withAlpha ((juce::uint8) 0xbf));
    g.setFont (Font::labelFont (11.5f, false));
    // At most two lines, shrinking the text if needed to fit the box.
    g.drawFittedText ("turns the same knob on\nthe Zodadozi 15 and the MT 15", { 30, 1026, 180, 34 },
                      juce::Justification::topLeft, 2);

    // The readout lands at canvas y 1244 after the translation; the timer repaints that strip
    // whenever the rounded value changes.
    if (rawValue ("matchLevels") > 0.5f)
        text (g, matchReadoutText (processor.matchDiffDb.load()), 812, 1064, 268, 18,
              juce::Justification::centred);
}
