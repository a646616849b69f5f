/*
 * Paints real widgets bound to a fresh processor's parameters and checks the images by sampled
 * pixel colours, ink counts and pixel-for-pixel equality between states or repeated paints.
 * Widgets are parented to the fixture's page or a sheet under it, so they inherit the page's
 * look-and-feel, and onPaper draws one of them over the paper colour at its own size. Widgets
 * handed over with release() belong to the page from then on and are deleted in the fixture's
 * destructor. Widgets a test still owns, such as a choice row's buttons or locals on the stack,
 * are taken out of their parent before the test ends.
 */
#include "ChoiceGroup.h"
#include "FaceView.h"
#include "FootSwitch.h"
#include "KelmLookAndFeel.h"
#include "Knob.h"
#include "Palette.h"
#include "PluginProcessor.h"
#include "RenderFixture.h"
#include "Switch.h"
#include "VUMeter.h"

#include <gtest/gtest.h>

// Widgets painted headlessly: each look is distinct where it should be, painting is
// repeatable, and every widget is written as a PNG to look at.
namespace
{
using kelm::test::renderComponent;
using kelm::test::renderWith;
using kelm::test::samePixels;
using kelm::test::writePng;

// Used both as the background the widgets are painted on and as the reference colour when ink is
// counted.
const juce::Colour kPaper { 0xfff3ede2 };

// Compares red, green and blue separately, each within the tolerance; alpha is not compared.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
        && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
        && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

struct ToolkitRender : ::testing::Test
{
    KelmMarquettProcessor processor;
    juce::AudioProcessorValueTreeState& state = processor.apvts;
    ui::KelmLookAndFeel lookAndFeel;
    juce::Component page;   // carries the look-and-feel, as the main view does

    ToolkitRender() { page.setLookAndFeel (&lookAndFeel); }
    // Deletes the widgets released into the page while the processor whose parameters they follow
    // still exists, then clears the look-and-feel from the page.
    ~ToolkitRender() override
    {
        page.deleteAllChildren();
        page.setLookAndFeel (nullptr);
    }

    // The component on paper, as it appears on the page.
    juce::Image onPaper (juce::Component& c)
    {
        // The image matches the component's size and is drawn at the origin, so pixel coordinates
        // in the tests are the component's own.
        return renderWith (c.getWidth(), c.getHeight(), [&] (juce::Graphics& g)
        {
            g.fillAll (kPaper);
            c.paintEntireComponent (g, true);
        });
    }
};

TEST_F (ToolkitRender, KnobStylesDifferAndShowTheirHub)
{
    struct Case { int style; const char* name; juce::Colour centre; };
    const Case cases[] = {
        { 0, "cream", juce::Colour (0xffefe1c0) },
        { 1, "dark", juce::Colour (0xff222225) },
        { 2, "knurled", juce::Colour (0xff1d1d20) },
        { 3, "unknown", juce::Colour (0xffefe1c0) },   // any other value draws the cream knob
    };

    std::vector<juce::Image> images;
    for (const auto& c : cases)
    {
        // Each pass adds a new knob over the same bounds; only the knob passed to onPaper is
        // painted, so the earlier ones do not show.
        auto* knob = ui::makeKnob (state, "hdDrive", "Drive", pal2::uiInk).release();
        page.addAndMakeVisible (knob);
        // The style is set only as a property on the slider; painting reads it from there.
        knob->slider.getProperties().set ("knobStyle", c.style);
        knob->setBounds (0, 0, 113, 144);
        const auto image = onPaper (*knob);
        writePng (image, juce::String ("toolkit-knob-") + c.name);

        // The dial is 113 x 122: centre (56.5, 61).
        const auto centre = image.getPixelAt (56, 61);
        EXPECT_TRUE (near (centre, c.centre, 12)) << c.name << ": " << centre.toDisplayString (true);
        images.push_back (image);
    }
    EXPECT_FALSE (samePixels (images[0], images[1]));
    EXPECT_FALSE (samePixels (images[0], images[2]));
    EXPECT_FALSE (samePixels (images[1], images[2]));
    // Style 3 has no look of its own, so its image must match cream exactly, pixel for pixel.
    EXPECT_TRUE (samePixels (images[0], images[3]));
}

TEST_F (ToolkitRender, KnobPointerTurnsButScaleStays)
{
    auto* knob = ui::makeKnob (state, "tremRate", "Rate", pal2::pedalInk).release();
    page.addAndMakeVisible (knob);
    knob->setBounds (0, 0, 80, 100);   // small caption
    // A small knob of height 100 leaves a dial 82 high and the 18-high caption band beneath it,
    // which is checked separately.
    const auto dialOnly = juce::Rectangle<int> (0, 0, 80, 82);

    auto& p = *state.getParameter ("tremRate");
    // Normalised 0 and 1 put the pointer at the two ends of its travel, the largest possible
    // difference.
    p.setValueNotifyingHost (0.0f);
    const auto low = onPaper (*knob);
    p.setValueNotifyingHost (1.0f);
    const auto high = onPaper (*knob);
    writePng (low, "toolkit-knob-small-min");
    writePng (high, "toolkit-knob-small-max");

    EXPECT_FALSE (samePixels (low.getClippedImage (dialOnly), high.getClippedImage (dialOnly)));
    // The caption band is untouched by the value.
    EXPECT_TRUE (samePixels (low.getClippedImage ({ 0, 82, 80, 18 }), high.getClippedImage ({ 0, 82, 80, 18 })));
    // The caption has ink, so the equality check above is not just comparing two empty bands.
    EXPECT_GT (kelm::test::countInk (low, { 0, 82, 80, 18 }, kPaper), 30);
}

TEST_F (ToolkitRender, SwitchLeverAndCaptionsShowTheState)
{
    auto* sw = ui::makeSwitch (state, "hdTriode", "Pentode", "Triode", pal2::uiInk).release();
    page.addAndMakeVisible (sw);
    sw->setBounds (0, 0, 90, 142);   // large: bands of 20, lever 102 high, k = 1.5

    auto& p = *state.getParameter ("hdTriode");
    std::map<bool, juce::Image> images;
    for (const bool on : { false, true })
    {
        p.setValueNotifyingHost (on ? 1.0f : 0.0f);
        images[on] = onPaper (*sw);
        writePng (images[on], on ? "toolkit-switch-on" : "toolkit-switch-off");

        // Plate top at 20 + 51 - 27 = 44; the lever face (left of its shade strip) sits 11k
        // below the plate's top when off, 25k below when on.
        const juce::Colour leverFace (0xfffffaf0), plate (0xffd8d2c4);
        // Both rows are measured at x = 41 from the plate top at 44, with the offsets scaled by k
        // = 1.5.
        const int upperY = 44 + juce::roundToInt (11 * 1.5), lowerY = 44 + juce::roundToInt (25 * 1.5);
        // The lever face sits at upperY when off and lowerY when on, and plain plate shows 10
        // pixels past the other end.
        EXPECT_TRUE (near (images[on].getPixelAt (41, on ? lowerY : upperY), leverFace, 8)) << on;
        EXPECT_TRUE (near (images[on].getPixelAt (41, on ? upperY - 10 : lowerY + 10), plate, 8)) << on;
    }

    // The active caption is drawn at full strength, the other dimmed.
    const juce::Rectangle<int> top (0, 0, 90, 20), bottom (0, 122, 90, 20);
    // Smallest brightness in the rectangle, or 1 when it holds no pixels.
    auto darkest = [] (const juce::Image& im, juce::Rectangle<int> r)
    {
        float b = 1.0f;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                b = juce::jmin (b, im.getPixelAt (x, y).getBrightness());
        return b;
    };
    // The top caption is the darker one when off and the bottom one when on, each by more than
    // 0.2.
    EXPECT_LT (darkest (images[false], top) + 0.2f, darkest (images[true], top));
    EXPECT_LT (darkest (images[true], bottom) + 0.2f, darkest (images[false], bottom));
}

TEST_F (ToolkitRender, HoveredToggleGetsABrassRing)
{
    juce::ToggleButton button;
    button.setBounds (0, 0, 60, 120);   // k clamps to 1.6
    // The look-and-feel is called directly with the hover and down flags; the button is never
    // shown or parented.
    const auto plain = renderWith (60, 120, [&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, button, false, false); });
    const auto hovered = renderWith (60, 120, [&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, button, true, false); });
    const auto pressed = renderWith (60, 120, [&] (juce::Graphics& g) { lookAndFeel.drawToggleButton (g, button, false, true); });
    writePng (hovered, "toolkit-toggle-hovered");
    EXPECT_FALSE (samePixels (plain, hovered));
    EXPECT_TRUE (samePixels (plain, pressed));   // the down flag is not drawn
    // The ring's left edge: x = 30 - 9k - 6k = 6.
    EXPECT_EQ (kelm::test::countInk (plain, { 5, 40, 3, 40 }, juce::Colours::transparentBlack), 0);
    // Nothing fills the background here, so any pixel that is not transparent in this 3 x 40 strip
    // belongs to the ring.
    EXPECT_GT (kelm::test::countInk (hovered, { 5, 40, 3, 40 }, juce::Colours::transparentBlack), 20);
}

TEST_F (ToolkitRender, ChoiceRowLitButtonStandsOut)
{
    auto row = ui::makeChoiceGroup (state, "bsType", { { "Room", 0 }, { "Plate", 1 }, { "Spring", 2 } });
    juce::Component strip;
    page.addAndMakeVisible (strip);
    // 192 wide fits three 60-wide buttons at x = 2, 65 and 128, each 63 apart.
    strip.setBounds (0, 0, 192, 26);
    for (int i = 0; i < row->buttons.size(); ++i)
    {
        strip.addAndMakeVisible (row->buttons[i]);
        row->buttons[i]->setBounds (2 + i * 63, 2, 60, 22);
    }
    const auto unlit = onPaper (strip);
    row->light (1);
    const auto lit = onPaper (strip);
    writePng (lit, "toolkit-choice-row");

    const juce::Rectangle<int> middle (65, 2, 60, 22), first (2, 2, 60, 22);
    EXPECT_TRUE (samePixels (unlit.getClippedImage (first), lit.getClippedImage (first)));
    EXPECT_FALSE (samePixels (unlit.getClippedImage (middle), lit.getClippedImage (middle)));
    // (70, 6) lies inside the middle button, 5 pixels in from its left edge.
    EXPECT_TRUE (near (lit.getPixelAt (70, 6), pal2::indigo, 24)) << lit.getPixelAt (70, 6).toDisplayString (true);
    // Each button's text is measured against its own face colour, sampled 3 pixels inside its
    // corner, so labels on lit and unlit buttons both have to show.
    for (auto* b : row->buttons)
        EXPECT_GT (kelm::test::countInk (lit, b->getBounds().reduced (6, 4), lit.getPixelAt (b->getX() + 3, b->getY() + 3)), 15)
            << b->getButtonText();
    // Removes the row's buttons before the row, which owns them, is destroyed.
    strip.removeAllChildren();
}

TEST_F (ToolkitRender, FootSwitchShowsLitLedAndHover)
{
    ui::FootSwitch fs;
    fs.setClickingTogglesState (true);
    fs.setBounds (0, 0, 40, 60);
    // The foot switch is never parented; paintButton is called directly with the hover flag.
    auto paintAs = [&] (bool on, bool hover)
    {
        fs.setToggleState (on, juce::dontSendNotification);
        return renderWith (40, 60, [&] (juce::Graphics& g) { g.fillAll (kPaper); fs.paintButton (g, hover, false); });
    };
    const auto off = paintAs (false, false), on = paintAs (true, false), onHover = paintAs (true, true);
    writePng (off, "toolkit-footswitch-off");
    writePng (on, "toolkit-footswitch-on");

    EXPECT_TRUE (near (on.getPixelAt (20, 5), juce::Colour (0xffff4a2a), 10));
    EXPECT_TRUE (near (off.getPixelAt (20, 5), juce::Colour (0xff5a1a14), 10));
    // The expected glow is its colour made opaque and mixed 60 percent of the way to the paper.
    EXPECT_TRUE (near (on.getPixelAt (20, 13), juce::Colour (0x66ff6a4a).withAlpha (1.0f).interpolatedWith (kPaper, 0.6f), 20))
        << "glow below the LED";
    // An unlit LED leaves this pixel exactly as the paper, with no glow at all.
    EXPECT_EQ (off.getPixelAt (20, 13), kPaper);
    // Outline of the cap (centre (20, 48), radius 11) is thicker under the mouse.
    EXPECT_GT (kelm::test::countInk (onHover, { 8, 36, 24, 24 }, kPaper), kelm::test::countInk (on, { 8, 36, 24, 24 }, kPaper));
    EXPECT_FALSE (samePixels (on, onHover));
}

TEST_F (ToolkitRender, FaceViewPaintsOnlyThroughItsPainter)
{
    ui::FaceView face;
    face.setBounds (0, 0, 30, 20);
    // With no painter set, the face view leaves every pixel transparent.
    EXPECT_EQ (kelm::test::countInk (renderComponent (face), face.getLocalBounds(), juce::Colours::transparentBlack, 0), 0);
    face.onPaint = [] (juce::Graphics& g) { g.fillAll (juce::Colours::red); };
    EXPECT_EQ (renderComponent (face).getPixelAt (10, 10), juce::Colours::red);
}

// Every widget kind on one page at the editor's default scale 0.8: painting it twice gives
// the same pixels.
TEST_F (ToolkitRender, SameWidgetsPaintTheSamePixelsTwice)
{
    juce::Component sheet;
    page.addAndMakeVisible (sheet);
    sheet.setBounds (0, 0, 560, 240);

    int x = 4;
    for (const int style : { 0, 1, 2 })
    {
        auto* knob = ui::makeKnob (state, "mtLeadTreble", "Lead Treble", pal2::uiInk).release();
        knob->slider.getProperties().set ("knobStyle", style);
        sheet.addAndMakeVisible (knob);
        knob->setBounds (x, 4, 106, 132);
        // Knobs land at x = 4, 114 and 224, which leaves the switch at 334.
        x += 110;
    }
    auto* sw = ui::makeSwitch (state, "mtOverdrive", "Off", "Overdrive", pal2::uiInk).release();
    sheet.addAndMakeVisible (sw);
    sw->setBounds (x, 4, 90, 132);

    auto* meter = new ui::VUMeter();
    meter->caption = "MT15 - R";
    meter->levelDb = -4.0f;
    sheet.addAndMakeVisible (meter);
    meter->setBounds (4, 150, 128, 64);

    auto* foot = new ui::FootSwitch();
    foot->setToggleState (true, juce::dontSendNotification);
    sheet.addAndMakeVisible (foot);
    foot->setBounds (150, 150, 40, 60);

    auto row = ui::makeChoiceGroup (state, "riotVoice", { { "Org", 0 }, { "Tight", 1 }, { "Vint", 2 } });
    for (int i = 0; i < row->buttons.size(); ++i)
    {
        sheet.addAndMakeVisible (row->buttons[i]);
        row->buttons[i]->setBounds (210 + i * 63, 170, 60, 22);
    }
    row->light (1);

    auto paintSheet = [&]
    {
        // 448 x 192 is the 560 x 240 sheet at the scale of 0.8.
        return renderWith (448, 192, [&] (juce::Graphics& g)
        {
            g.fillAll (kPaper);
            g.addTransform (juce::AffineTransform::scale (0.8f));
            sheet.paintEntireComponent (g, true);
        });
    };
    const auto first = paintSheet(), second = paintSheet();
    writePng (first, "toolkit-widgets-at-0.8");
    EXPECT_TRUE (samePixels (first, second));

    // The row's buttons belong to the row, so they leave the sheet first; deleteAllChildren would
    // otherwise delete them as well.
    for (auto* b : row->buttons)
        sheet.removeChildComponent (b);
    sheet.deleteAllChildren();
}

TEST_F (ToolkitRender, ComboBoxAndLinearSliderSheet)
{
    juce::ComboBox box;
    box.setColour (juce::ComboBox::backgroundColourId, site::maple);
    box.setColour (juce::ComboBox::outlineColourId, site::walnut);
    box.setColour (juce::ComboBox::arrowColourId, site::walnut);
    box.setColour (juce::ComboBox::textColourId, site::ink);
    box.addItem ("Large", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    juce::Slider position (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    position.setValue (3.0);
    juce::Component sheet;
    page.addAndMakeVisible (sheet);
    sheet.setBounds (0, 0, 200, 70);
    sheet.addAndMakeVisible (box);
    sheet.addAndMakeVisible (position);
    box.setBounds (4, 4, 150, 26);
    position.setBounds (4, 40, 190, 24);

    const auto image = onPaper (sheet);
    writePng (image, "toolkit-combo-and-slider");
    // The arrow triangle starts 21 units from the right of the box; the label's text is inked.
    EXPECT_TRUE (near (image.getPixelAt (4 + 150 - 16, 4 + 13 - 2), site::walnut, 30));
    // The text area is measured against the maple background, so this counts only the label's ink.
    EXPECT_GT (kelm::test::countInk (image, { 8, 8, 100, 18 }, site::maple), 30);
    // Removes the box and slider from the sheet before these stack locals are destroyed.
    sheet.removeAllChildren();
}
} // namespace
