#include "Fonts.h"
#include "KelmLookAndFeel.h"
#include "RenderFixture.h"

#include <gtest/gtest.h>

namespace
{
using ui::KelmLookAndFeel;

TEST (ToolkitFonts, FamilySearchPrefersExactNameThenFirstPrefixedName)
{
    struct Case { juce::StringArray names; juce::String expected; };
    const Case cases[] = {
        { { "Arial", "SADE", "Sade Display" }, "SADE" },
        { { "Sade Display", "sade" }, "sade" },              // exact match wins whatever the order
        { { "Sade Display", "Sade Rounded" }, "Sade Display" },
        { { "DejaVu Sans", "sade light" }, "sade light" },   // prefix ignores case
        { { "Sadeness" }, "" },                              // the prefix needs the blank
        { { "Sade" }, "Sade" },
        { {}, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ui::findSadeFamily (c.names), c.expected) << c.names.joinIntoString (", ");
}

TEST (ToolkitFonts, EmbeddedFaceIsFoundAndUsedWhenNoFamilyIsInstalled)
{
    auto tf = ui::sadeEmbedded();
    ASSERT_NE (tf, nullptr);
    EXPECT_EQ (tf->getName(), "Sade");

    if (ui::sadeFamily().isNotEmpty())
        GTEST_SKIP() << "a Sade family is installed on this machine";

    EXPECT_EQ (KelmLookAndFeel::labelFont (14.0f, false).getTypefacePtr(), tf);
    EXPECT_EQ (KelmLookAndFeel::scriptFont (24.0f).getTypefacePtr(), tf);
}

// Label and script fonts for each source of the face: the embedded typeface, an installed
// family and none at all.
TEST (ToolkitFonts, LabelAndScriptFontsPerSource)
{
    const auto embedded = ui::sadeEmbedded();
    ASSERT_NE (embedded, nullptr);

    struct Case
    {
        const char* source;        // "embedded", "installed", "none"
        bool script;
        float size;
        bool bold;
        juce::String family;
        float height;
        bool expectBold;
    };
    const Case cases[] = {
        { "embedded", false, 14.0f, false, "Sade", 15.68f, false },
        { "embedded", false, 14.0f, true,  "Sade", 15.68f, false },  // bold cannot be added
        { "embedded", true,  24.0f, true,  "Sade", 24.0f,  false },
        { "installed", false, 13.0f, true, "Sade Display", 14.56f, true },
        { "installed", true,  20.0f, true, "Sade Display", 20.0f,  true },
        { "none", false, 10.0f, true,  "Hiragino Maru Gothic ProN", 10.2f, true },
        { "none", false, 10.0f, false, "Hiragino Maru Gothic ProN", 10.2f, false },
        { "none", true,  25.0f, true,  "Hiragino Mincho ProN", 22.5f, true },
    };

    for (const auto& c : cases)
    {
        const juce::String source (c.source);
        ui::ScopedSadeSource scoped (source == "installed" ? "Sade Display" : "",
                                     source == "embedded" ? embedded : nullptr);
        const auto font = c.script ? KelmLookAndFeel::scriptFont (c.size) : KelmLookAndFeel::labelFont (c.size, c.bold);
        SCOPED_TRACE (source + (c.script ? " script " : " label ") + juce::String (c.size));

        EXPECT_EQ (font.getTypefaceName(), c.family);
        EXPECT_NEAR (font.getHeight(), c.height, 1.0e-4f);
        if (source == "embedded")
        {
            // The very typeface made from memory: a restyled font would have dropped it.
            EXPECT_EQ (font.getTypefacePtr(), embedded);
            EXPECT_EQ (font.getTypefaceStyle(), embedded->getStyle());
        }
        else
        {
            EXPECT_EQ (font.isBold(), c.expectBold);
        }
    }
}

// Every non-Latin character the editor draws must come from the embedded face itself; a
// character the face lacks is drawn as its "missing glyph" box, so each one must have ink and
// differ from that box.
TEST (ToolkitFonts, EveryEditorGlyphIsInTheEmbeddedFace)
{
    if (ui::sadeFamily().isNotEmpty())
        GTEST_SKIP() << "a Sade family is installed on this machine";

    const auto font = KelmLookAndFeel::labelFont (32.0f, true);
    const auto paper = juce::Colour (0xfff3ede2);
    auto drawn = [&] (const juce::String& text, int width)
    {
        return kelm::test::renderWith (width, 60, [&] (juce::Graphics& g)
        {
            g.fillAll (paper);
            g.setColour (juce::Colours::black);
            g.setFont (font);
            g.drawSingleLineText (text, 10, 45);
        });
    };

    const auto text = juce::String::fromUTF8 ("\xe6\xa3\xae \xe2\x87\x85 \xc3\x98 \xe5\xb7\xa6 \xe5\x8f\xb3");
    kelm::test::writePng (drawn (text + " Kelm Marquett 15 - L", 620), "toolkit-glyph-sheet");

    const auto missing = drawn (juce::String::charToString ((juce::juce_wchar) 0xe000), 60);
    for (const auto c : juce::StringArray::fromTokens (text, " ", ""))
    {
        const auto glyph = drawn (c, 60);
        EXPECT_GT (kelm::test::countInk (glyph, glyph.getBounds(), paper), 40) << c;
        EXPECT_FALSE (kelm::test::samePixels (glyph, missing)) << "U+" << juce::String::toHexString ((int) c[0]);
    }
}
} // namespace
