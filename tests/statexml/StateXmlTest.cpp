#include "BoundedParse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace kelm::statexml;
using kelm::statexml::test::describe;
using kelm::statexml::test::parseBounded;

namespace
{

std::string repeated (const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// A well-formed state of the shape a save writes, for cases that change one thing of it.
const std::string saved = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KelmMarquett program=\"1\" hdIrPath=\"/a &amp; b\">"
                          "<PARAM id=\"hdDrive\" value=\"4.5\"/></KelmMarquett>";

const char* const savedTree = "<\"KelmMarquett\" \"program\"=\"1\" \"hdIrPath\"=\"/a & b\"><\"PARAM\" \"id\"=\"hdDrive\" \"value\"=\"4.5\"></></>";

} // namespace

// Documents that are not one well-formed, text-free XML document without a DTD, each refused
// promptly: several of them once made a parser loop, recurse past the stack or expand without end.
TEST (StateXml, RefusesMalformedAndHostileDocuments)
{
    const std::string billionLaughs = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
                                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                                      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>"
                                      "<r a=\"&g;\">&g;</r>";

    const std::pair<const char*, std::string> cases[] = {
        { "processing instruction then text", "<KelmMarquett><?p?>x</KelmMarquett>" },
        { "reference past the largest code point JUCE's writer writes", "<KelmMarquett a=\"&#4194304;\"/>" },
        { "the same in hex", "<KelmMarquett a=\"&#x400000;\"/>" },
        { "reference to 0xFFFFFFFF", "<KelmMarquett a=\"&#xFFFFFFFF;\"/>" },
        { "reference with twenty digits", "<KelmMarquett a=\"&#99999999999999999999;\"/>" },
        { "reference to U+0000", "<KelmMarquett a=\"&#0;\"/>" },
        { "reference to U+0000 in hex", "<KelmMarquett a=\"&#x00;\"/>" },
        { "reference with an upper-case X", "<KelmMarquett a=\"&#X41;\"/>" },
        { "empty reference", "<KelmMarquett a=\"&#;\"/>" },
        { "named entity in other case", "<KelmMarquett a=\"&AMP;\"/>" },
        { "undeclared entity", "<KelmMarquett a=\"&e;\"/>" },
        { "bare ampersand", "<KelmMarquett a=\"a & b\"/>" },
        { "'<' in a value", "<KelmMarquett a=\"<\"/>" },
        { "empty root then a full one", "<KelmMarquett/><KelmMarquett><PARAM id=\"a\" value=\"1\"/></KelmMarquett>" },
        { "two roots", "<a/><b/>" },
        { "text after the root", "<a/>x" },
        { "duplicated attribute", "<KelmMarquett program=\"1\" program=\"2\"/>" },
        { "duplicated attribute on a child", "<a><PARAM id=\"x\" value=\"1\" id=\"y\"/></a>" },
        { "billion laughs", billionLaughs },
        { "external entity", "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>" },
        { "external DTD", "<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>" },
        { "parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><r/>" },
        { "empty DOCTYPE", "<!DOCTYPE r><r/>" },
        { "DOCTYPE inside the root", "<r><!DOCTYPE r></r>" },
        { "text", "<a>x</a>" },
        { "text as a reference", "<a>&#65;</a>" },
        { "text as a control reference", "<a>&#1;</a>" },
        { "text as a surrogate reference", "<a>&#55296;</a>" },
        { "text as the marker", "<a>\xf4\x8f\xbf\xbd</a>" },
        { "control reference between attributes", "<a b=\"1\"&#1;/>" },
        { "control reference as an attribute name", "<a &#1;=\"1\"/>" },
        { "control reference in the XML declaration", "<?xml version=\"1.0\" encoding=\"&#1;\"?><a/>" },
        { "surrogate reference as the version", "<?xml version=\"&#55296;\"?><a/>" },
        { "marker in an element name", "<a\xf4\x8f\xbf\xbd/>" },
        { "marker in an attribute name", "<a b\xf4\x8f\xbf\xbd=\"1\"/>" },
        { "marker as a reference in a name", "<a&#x10fffd;/>" },
        { "byte reference in an element name", "<a&#4194537;/>" },
        { "byte reference in an attribute name", "<a b&#x4000e9;=\"1\"/>" },
        { "byte reference as text", "<a>&#4194537;</a>" },
        { "CDATA", "<a><![CDATA[x]]></a>" },
        { "empty CDATA", "<a><![CDATA[]]></a>" },
        { "unclosed root", "<KelmMarquett program=\"1\">" },
        { "unclosed child", "<a><b></a>" },
        { "cut-off start tag", "<KelmMarquett program=\"1\"" },
        { "cut-off close tag", "<a></a" },
        { "mismatched close tag", "<a></b>" },
        { "empty", "" },
        { "whitespace only", " \n" },
        { "comment only", "<!-- c -->" },
        { "unclosed comment", "<a/><!-- c" },
        { "double hyphen in a comment", "<a/><!-- a -- b -->" },
        { "processing instruction without a target", "<? x?><a/>" },
        { "XML declaration after a comment", "<!-- c --><?xml version=\"1.0\"?><a/>" },
        { "XML declaration after a space", " <?xml version=\"1.0\"?><a/>" },
        { "XML declaration inside the root", "<a><?xml version=\"1.0\"?></a>" },
        { "processing instruction named XML", "<a><?XML x?></a>" },
        { "attribute without a value", "<a b/>" },
        { "unquoted value", "<a b=1/>" },
        { "mixed quotes", "<a b=\"1'/>" },
        { "overlong '<'", "<a b=\"\xc0\xbc\"/>" },
        { "overlong '<' as markup", "<a>\xc0\xbc" "b/></a>" },
        { "three-byte overlong form", "<a b=\"\xe0\x80\xbc\"/>" },
        { "raw surrogate", "<a b=\"\xed\xa0\x80\"/>" },
        { "raw code point past U+10FFFF", "<a b=\"\xf4\x90\x80\x80\"/>" },
        { "raw U+FFFF", "<a b=\"\xef\xbf\xbf\"/>" },
        { "raw control", "<a b=\"\x01\"/>" },
        { "stray continuation byte", "<a b=\"\x80\"/>" },
        { "cut-off sequence", "<a b=\"\xc3\"/>" },
        { "invalid byte in a comment", "<a/><!-- \xff -->" },
        { "zero byte", std::string ("<a b=\"\0\"/>", 9) },
        { "UTF-16 byte-order mark", "\xff\xfe<a/>" },
        { "deep nesting", repeated ("<a>", 30000) + repeated ("</a>", 30000) },
        { "deep nesting left open", repeated ("<a>", 80000) },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        const auto parsed = parseBounded (text);
        ASSERT_TRUE (parsed.has_value()) << "did not finish";
        EXPECT_FALSE (parsed->accepted) << describe (parsed->root);
    }
}

// Each limit holds exactly: a document at it is read, one past it refused.
TEST (StateXml, LimitsHoldExactly)
{
    const auto nested = [] (int levels) { return repeated ("<a>", levels) + repeated ("</a>", levels); };
    const auto children = [] (int n) { return "<r>" + repeated ("<a/>", n - 1) + "</r>"; };
    const auto attributes = [] (int n) {
        std::string s = "<r";
        for (int i = 0; i < n; ++i)
            s += " a" + std::to_string (i) + "=\"\"";
        return s + "/>";
    };

    struct Case
    {
        const char* name;
        std::string atLimit, pastLimit;
    };

    const Limits limits;
    const std::string padding = "<r/>" + std::string (limits.maxBytes - 4, ' ');

    const Case cases[] = {
        { "depth", nested (limits.maxDepth), nested (limits.maxDepth + 1) },
        { "elements", children (limits.maxElements), children (limits.maxElements + 1) },
        { "attributes", attributes (limits.maxAttributes), attributes (limits.maxAttributes + 1) },
        { "bytes", padding, padding + " " },
        { "far past the counts", saved, "<r>" + repeated ("<a b=\"1\"/>", 25000) + "</r>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto at = parseBounded (c.atLimit), past = parseBounded (c.pastLimit);
        ASSERT_TRUE (at.has_value() && past.has_value()) << "did not finish";
        EXPECT_TRUE (at->accepted);
        EXPECT_FALSE (past->accepted);
    }

    // Attributes count over the whole document, not per element.
    Limits few;
    few.maxAttributes = 3;
    EXPECT_TRUE (parseBounded ("<r a=\"\"><b c=\"\" d=\"\"/></r>", few).value_or (test::Parsed {}).accepted);
    EXPECT_FALSE (parseBounded ("<r a=\"\"><b c=\"\" d=\"\"/><b e=\"\"/></r>", few).value_or (test::Parsed { true, {} }).accepted);
}

// What a save writes and what may stand around it: a byte-order mark, an XML declaration naming
// any encoding (the text is read as UTF-8 all the same), comments, processing instructions and
// whitespace, XML's references, and the forms of attribute quoting and spacing.
TEST (StateXml, ReadsWellFormedStatesExactly)
{
    const std::pair<std::string, std::string> cases[] = {
        { saved, savedTree },
        { "\xef\xbb\xbf" + saved, savedTree },
        { "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xc3\xa9\"/>", "<\"r\" \"a\"=\"\\xc3\\xa9\"></>" },
        { "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"\xf0\x9f\x98\x80\"/>", "<\"r\" \"a\"=\"\\xf0\\x9f\\x98\\x80\"></>" },
        { "<!-- a --><?p x?> <r><!-- <!DOCTYPE r> &#1; --><?q &#0; <x> ?>\r\n\t<c/> </r> <!-- b --><?z?>\n",
          "<\"r\"><\"c\"></></>" },
        { "<r a=\"&amp;&lt;&gt;&quot;&apos;\" b='\"' c=\"'\" d = '&#x1F600;&#233;&#x9;&#10;&#13;'/>",
          "<\"r\" \"a\"=\"&<>\\x22'\" \"b\"=\"\\x22\" \"c\"=\"'\" \"d\"=\"\\xf0\\x9f\\x98\\x80\\xc3\\xa9\\x09\\x0a\\x0d\"></>" },
        // Literal whitespace in a value is read as a space, as XML reads it.
        { "<r a=\"1\t2\n3\r\n4\"/>", "<\"r\" \"a\"=\"1 2 3 4\"></>" },
        { "<r\n\ta=\"1\"\n/>", "<\"r\" \"a\"=\"1\"></>" },
        { "<\xc3\xa9l\xc3\xa8ve \xc3\xa9=\"1\"/>", "<\"\\xc3\\xa9l\\xc3\\xa8ve\" \"\\xc3\\xa9\"=\"1\"></>" },
        { "<KelmMarquett program=\"1\"></KelmMarquett >", "<\"KelmMarquett\" \"program\"=\"1\"></>" },
    };

    for (const auto& [text, tree] : cases)
    {
        SCOPED_TRACE (text);
        const auto parsed = parseBounded (text);
        ASSERT_TRUE (parsed.has_value()) << "did not finish";
        ASSERT_TRUE (parsed->accepted);
        EXPECT_EQ (describe (parsed->root), tree);
    }
}

// JUCE's writer writes every character of a string outside printable ASCII as a decimal
// reference to the code point its loose UTF-8 decoding gives, up to 0x3fffff; those XML refuses
// read back as JUCE's own UTF-8 bytes for them (a four-byte form with lead byte 0xf0 | (c >> 18)
// from U+10000 on), in every form a reference may take. The marker the reader rewrites them
// with (U+10FFFD) reads back as itself wherever it stands, raw or as a reference, beside hex
// digits or other markers.
TEST (StateXml, ReferencesJuceWritesReadBackAsJuceBytes)
{
    std::string controls, controlBytes;

    for (unsigned c = 1; c < 32; ++c)
    {
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        controls += "&#" + std::to_string (c) + ";";
        controlBytes += static_cast<char> (c);
    }

    const std::string m = "\xf4\x8f\xbf\xbd";

    // Private-use characters of the eight blocks an earlier rewrite borrowed from.
    const std::string borrowed = "\xf3\xb0\x80\x80\xf3\xb4\x80\x85\xf3\xb8\x80\xa1\xf3\xbc\x80\x90\xf4\x80\x80\x80"
                                 "\xf4\x84\x80\x80\xf4\x88\x80\x80\xf4\x8c\x80\x80";

    // The value read from <r a="value"/>, or nullopt when the document is refused.
    const auto read = [] (const std::string& value) -> std::optional<std::string> {
        const auto parsed = parseBounded ("<r a=\"" + value + "\"/>");
        EXPECT_TRUE (parsed.has_value()) << "did not finish";
        if (! parsed || ! parsed->accepted || parsed->root.attributes.size() != 1)
            return std::nullopt;
        return parsed->root.attributes[0].second;
    };

    struct Case
    {
        const char* name;
        std::string value, expected;
    };

    const Case cases[] = {
        { "controls", controls, controlBytes },
        { "control forms", "&#0001;&#x1f;&#x0001F;&#x1F;", "\x01\x1f\x1f\x1f" },
        { "first and last surrogate", "&#55296;&#xdfff;", "\xed\xa0\x80\xed\xbf\xbf" },
        { "U+FFFE and U+FFFF", "&#65534;&#xFFFF;", "\xef\xbf\xbe\xef\xbf\xbf" },
        { "just past U+10FFFF", "&#1114112;", "\xf4\x90\x80\x80" },
        { "last with a lead byte up to 0xf7", "&#2097151;", "\xf7\xbf\xbf\xbf" },
        { "first with lead byte 0xf8", "&#2097152;", "\xf8\x80\x80\x80" },
        { "largest JUCE decodes", "&#4194303;&#x3FFFFF;", "\xff\xbf\xbf\xbf\xff\xbf\xbf\xbf" },
        { "XML characters around them", "&#1114111;&#55295;&#57344;&#65533;&#9;&#10;&#13;",
          "\xf4\x8f\xbf\xbf\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbd\t\n\r" },
        { "marker raw, decimal and hex", m + "&#1114109;&#x10FFFD;&#x10fffd;", m + m + m + m },
        { "marker before hex digits and references", m + "000001" + m + "&#1;" + m + m + "&#55296;",
          m + "000001" + m + "\x01" + m + m + "\xed\xa0\x80" },
        { "marker at the end", "&#1;" + m, "\x01" + m },
        { "text that looks rewritten", "&#x10fffd;00d800", m + "00d800" },
        { "borrowed private-use characters with a control", borrowed + "&#1;" + borrowed, borrowed + "\x01" + borrowed },
        { "bytes from 0x80 to 0xff", "&#x0004000e9;&#4194559;.wav&#x4000C1;a&#4194433;b", "\xe9\xff.wav\xc1" "a\x81" "b" },
        { "bytes beside the marker and a control", m + "&#4194537;" + m + "&#1;&#4194497;xy", m + "\xe9" + m + "\x01\xc1xy" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (read (c.value), c.expected) << c.name;

    for (const char* refused : { "&#0;", "&#x0;", "&#4194304;", "&#x400000;", "&#1;&#0;", "&#4194431;", "&#x40007f;", "&#4194560;",
                                 "&#x400100;", "&#4194304;&#4194537;.wav" })
        EXPECT_EQ (read (refused), std::nullopt) << refused;

    // Bytes juce::String does not hold safely: one it reads as zero (a lone 0x80, a lead byte
    // before ASCII, overlong forms of U+0000), an overlong 'A', a lead byte without the bytes it
    // asks for before the end, one whose skip lands on a 0x80 of valid UTF-8, and a continuation
    // byte first.
    for (const char* refused : { "a&#4194432;bcd", "a&#4194496;bcd", "&#4194496;&#4194432;bcd", "&#4194528;&#4194432;&#4194432;bcd",
                                 "&#4194497;&#4194433;bcd", "caf&#4194537;", "caf&#4194537;x", "&#4194537;&#8192;bcd", "&#4194433;bcd" })
        EXPECT_EQ (read (refused), std::nullopt) << refused;

    // In every attribute of a document with children, and where nothing is rewritten the
    // values are read as they stand.
    const auto parsed = parseBounded ("<r a=\"&#1;\" b=\"x\"><c d=\"&#55296;" + m + "\"/><c e=\"\"/></r>");
    ASSERT_TRUE (parsed.has_value() && parsed->accepted);
    EXPECT_EQ (describe (parsed->root), "<\"r\" \"a\"=\"\\x01\" \"b\"=\"x\"><\"c\" \"d\"=\"\\xed\\xa0\\x80\\xf4\\x8f\\xbf\\xbd\"></><\"c\" \"e\"=\"\"></></>");
}

// A value whose bytes JUCE's writer would not give back but juce::String holds safely is written
// with each byte it loses as a reference to 0x400000 + the byte and everything else as JUCE
// writes it; parseDocument reads the text back as the value's bytes, for a table and for seeded
// random bytes from 1 to 255, each text (and JUCE's) within maxAttributeTextPerByte a byte. Values
// JUCE's writer keeps, and those juce::String does not hold safely, are left to JUCE's writer.
TEST (StateXml, ByteKeepingTextReadsBackAsTheBytes)
{
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        { "caf\xe9.wav", "caf&#4194537;.wav" },
        { "\xe9\xa9x.wav", "&#4194537;&#4194473;x.wav" },
        { "/S\xe9\t\n\r\"&<>^`az~\\\x01\x7f\xc3\xa9\xed\xa0\xa1\xf4\x8f\xbf\xbd\xff\xbf\xbf\xbf\xc1.wav",
          "/S&#4194537;&#9;&#10;&#13;&quot;&amp;&lt;&gt;&#94;&#96;az~\\&#1;&#127;&#233;&#55329;&#1114109;&#4194303;&#4194497;.wav" },
        // JUCE's writer keeps these.
        { "", std::nullopt },
        { "/a \"b\" & <c>\t^", std::nullopt },
        { "caf\xc3\xa9\xed\xa0\x80\xf8\x80\x80\x80\xf4\x8f\xbf\xbd\x01", std::nullopt },
        // juce::String does not hold these safely.
        { "a\x80z.wav", std::nullopt },
        { "\xc0" "a\xe0" "b\xf0" "c.wav", std::nullopt },
        { "\xc0\x80\xe0\x80\x80.wav", std::nullopt },
        { "\xc1\x81.wav", std::nullopt },
        { "cab.wav\xc3", std::nullopt },
        { "caf\xe9", std::nullopt },
        { "\xe9\xe2\x80\x80.wav", std::nullopt },
        { "\xe9\xed\xa0\x80.wav", std::nullopt },
        { "\xa9.wav", std::nullopt },
    };

    for (const auto& [bytes, text] : cases)
        EXPECT_EQ (byteKeepingAttributeText (bytes), text) << bytes;

    std::vector<std::string> values;
    std::mt19937 rng (23);

    for (int i = 0; i < 3000; ++i)
    {
        std::string v;
        for (auto n = 1 + rng() % 24; n > 0; --n)
            v += static_cast<char> (1 + rng() % 255);
        values.push_back (v);
    }

    int written = 0;

    for (const auto& v : values)
    {
        const auto text = byteKeepingAttributeText (v);
        EXPECT_LE (juceAttributeText (v).size(), maxAttributeTextPerByte * v.size());

        if (! text.has_value())
            continue;

        ++written;
        EXPECT_LE (text->size(), maxAttributeTextPerByte * v.size());
        const auto parsed = parseBounded ("<r a=\"" + *text + "\"/>");
        ASSERT_TRUE (parsed.has_value() && parsed->accepted) << *text;
        ASSERT_EQ (parsed->root.attributes.size(), 1u);
        EXPECT_EQ (parsed->root.attributes[0].second, v) << *text;
    }

    EXPECT_GT (written, 500);
}

// Numbers read as JUCE reads them, with an exponent of any length read as its value.
TEST (StateXml, NumbersReadAsJuceReadsThemWithAnyExponent)
{
    const double inf = std::numeric_limits<double>::infinity();

    const std::pair<const char*, double> cases[] = {
        { "0.8", 0.8 }, { "-2.5", -2.5 }, { "  +4.5", 4.5 }, { "\t\n1e3", 1000.0 }, { "1E-2", 0.01 },
        { "261", 261.0 }, { "3xyz", 3.0 }, { ".5", 0.5 }, { "5.", 5.0 }, { "1e", 1.0 }, { "1e+", 1.0 },
        { "", 0.0 }, { "-", 0.0 }, { "x", 0.0 }, { "n", 0.0 }, { "in", 0.0 }, { "--1", 0.0 }, { "+-1", 0.0 },
        { "1e300", 1e300 }, { "1e308", 1e308 }, { "1e309", inf }, { "1e999", inf }, { "-1e999", -inf }, { "INF", inf },
        { "-inf", -inf }, { "1e-300", 1e-300 }, { "1e-99999", 0.0 },
        { "1e9999999999", inf }, { "1e3000000000", inf }, { "1e4294967306", inf }, { "-1e9999999999", -inf },
        { "1e-9999999999", 0.0 }, { "1e-4294967306", 0.0 },
        { "1e99999999999999999999999999999999999999", inf }, { "1e-99999999999999999999999999999999999999", 0.0 },
        { "0.000000000000000000000000000000001e9999999999", inf },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (readNumber (text), expected) << text;

    for (const char* text : { "nan", "-NaN", "nAn5" })
        EXPECT_TRUE (std::isnan (readNumber (text))) << text;

    // 400 digits: the digits past the 18th count in the exponent.
    EXPECT_EQ (readNumber ("1" + std::string (399, '0') + "e-390"), 1e9);
    EXPECT_EQ (readNumber ("1" + std::string (399, '0')), inf);
    EXPECT_TRUE (std::signbit (readNumber ("-1e-9999999999")));
}
