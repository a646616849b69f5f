#include "StateBlob.h"
#include "StateBlobBytes.h"
#include "StateXml.h"
#include "../support/ReturnsWithin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>

using namespace kelm;

namespace
{

const juce::Identifier stateType { "KelmMarquett" };

juce::ValueTree paramState (std::initializer_list<std::pair<const char*, juce::var>> params)
{
    juce::ValueTree state (stateType);

    for (const auto& [id, value] : params)
    {
        juce::ValueTree child (stateIds::param);
        child.setProperty (stateIds::id, id, nullptr);
        child.setProperty (stateIds::value, value, nullptr);
        state.appendChild (child, nullptr);
    }

    return state;
}

// A blob around the given text bytes, which need not be valid UTF-8.
juce::MemoryBlock blobFromBytes (const std::string& text)
{
    return kelm::test::blobAroundText (text);
}

juce::MemoryBlock blobFromText (const juce::String& xmlText)
{
    return blobFromBytes (xmlText.toStdString());
}

juce::ValueTree read (const juce::MemoryBlock& blob)
{
    return readStateBlob (blob.getData(), static_cast<int> (blob.getSize()), stateType);
}

} // namespace

TEST (StateBlob, LayoutIsMagicLengthOneLineXmlAndZero)
{
    StateProperties p;
    p.program = 3;
    p.uiScale = 0.55f;
    p.uiHeight = 700;
    p.irPath[0] = "/home/g/IRs/cab one.wav";
    p.irPath[1] = "";

    juce::MemoryBlock blob;
    writeStateBlob (paramState ({ { "hdDrive", 4.5 } }), p, blob);

    const auto* b = static_cast<const unsigned char*> (blob.getData());
    const auto size = blob.getSize();
    ASSERT_GT (size, 9u);
    EXPECT_EQ (b[0], 0x56);
    EXPECT_EQ (b[1], 0x43);
    EXPECT_EQ (b[2], 0x32);
    EXPECT_EQ (b[3], 0x21);
    EXPECT_EQ (static_cast<size_t> (b[4] | (b[5] << 8) | (b[6] << 16) | (b[7] << 24)), size - 9);
    EXPECT_EQ (b[size - 1], 0);

    const juce::String text = juce::String::fromUTF8 (reinterpret_cast<const char*> (b + 8), static_cast<int> (size - 9));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KelmMarquett program=\"3\" uiScale=\""))
        << text;
    EXPECT_TRUE (text.contains ("uiHeight=\"700\" hdIrPath=\"/home/g/IRs/cab one.wav\" mtIrPath=\"\">")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"hdDrive\" value=\"4.5\"/>")) << text;

    const auto back = read (blob);
    ASSERT_TRUE (back.isValid());
    const auto q = readStateProperties (back, 8);
    EXPECT_EQ (q.program, 3);
    EXPECT_EQ (q.uiScale, 0.55f);
    EXPECT_EQ (q.uiHeight, 700);
    EXPECT_EQ (q.irPath[0], p.irPath[0]);
    EXPECT_EQ (q.irPath[1], "");
}

TEST (StateBlob, RefusesMalformedBlobs)
{
    const auto good = blobFromText ("<?xml version=\"1.0\"?> <KelmMarquett program=\"1\"/>");
    ASSERT_TRUE (read (good).isValid());

    auto badMagic = good;
    static_cast<char*> (badMagic.getData())[0] = 'X';

    auto zeroLength = good;
    static_cast<juce::uint32*> (zeroLength.getData())[1] = 0;

    auto negativeLength = good;
    static_cast<juce::uint32*> (negativeLength.getData())[1] = 0x80000000u;

    // A recursive entity would make the parser expand without end; deep nesting would make it
    // recurse past the stack.
    const juce::String entityBomb = "<?xml version=\"1.0\"?><!DOCTYPE KelmMarquett [<!ENTITY a \"&a;&a;\">]>"
                                    "<KelmMarquett program=\"&a;\"/>";
    std::string deep = "<KelmMarquett>";
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    std::string crowded = "<KelmMarquett>";
    for (int i = 0; i < 100000; ++i)
        crowded += "<PARAM id=\"hdDrive\" value=\"1\"/>";
    crowded += "</KelmMarquett>";

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "eight bytes", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", badMagic },
        { "zero length", zeroLength },
        { "negative length", negativeLength },
        { "not xml", blobFromText ("KelmMarquett program=1") },
        { "other root tag", blobFromText ("<OtherPlugin program=\"1\"/>") },
        { "cut-off start tag", blobFromText ("<?xml version=\"1.0\"?> <KelmMarquett program=\"1\"") },
        { "cut-off children", blobFromText ("<KelmMarquett program=\"1\"><PARAM id=\"a\" value=\"1\"/>") },
        { "invalid utf-8", blobFromBytes ("<KelmMarquett a=\"\xff\xfe\"/>") },
        { "entity bomb", blobFromText (entityBomb) },
        { "deep nesting", blobFromBytes (deep) },
        { "far too many elements", blobFromBytes (crowded) },
    };

    for (const auto& [name, blob] : cases)
        EXPECT_FALSE (read (blob).isValid()) << name;

    EXPECT_FALSE (readStateBlob (nullptr, 100, stateType).isValid());
}

// Only strict UTF-8 is read: an overlong form of a markup character, wherever it stands, is
// refused and never read as the character; surrogates, code points past U+10FFFF, U+FFFE and
// U+FFFF, and broken sequences are refused alike.
TEST (StateBlob, RefusesTextThatIsNotStrictUtf8)
{
    // Holds every markup character; each case replaces the first one of them by an overlong form.
    const std::string base = "<?xml version=\"1.0\"?><!-- DOCTYPE --><KelmMarquett program=\"1\" a='x;&amp;'/>";
    ASSERT_TRUE (read (blobFromBytes (base)).isValid());

    const auto overlong = [] (char c, int length) {
        const auto u = static_cast<unsigned char> (c);
        const auto high = static_cast<char> (0x80 | (u >> 6)), low = static_cast<char> (0x80 | (u & 0x3f));
        if (length == 2)
            return std::string { static_cast<char> (0xc0 | (u >> 6)), low };
        if (length == 3)
            return std::string { '\xe0', high, low };
        return std::string { '\xf0', '\x80', high, low };
    };

    for (const char c : std::string ("<>!?/\"'=&;-DOCTYPE"))
    {
        for (int length : { 2, 3, 4 })
        {
            auto text = base;
            text.replace (text.find (c), 1, overlong (c, length));
            EXPECT_FALSE (read (blobFromBytes (text)).isValid()) << "'" << c << "' in " << length << " bytes";
        }
    }

    const char* invalid[] = {
        "\xe0\x9f\xbf",         // U+07FF in three bytes
        "\xf0\x8f\xbf\xbf",     // U+FFFF in four bytes
        "\xed\xa0\x80",         // U+D800
        "\xed\xbf\xbf",         // U+DFFF
        "\xef\xbf\xbe",         // U+FFFE, no XML character
        "\xef\xbf\xbf",         // U+FFFF
        "\xf4\x90\x80\x80",     // U+110000
        "\xf5\x80\x80\x80",
        "\xf8\x88\x80\x80\x80", // a five-byte form
        "\x80",
        "\xbf\xbf",
        "\xc3",                 // cut off before the quote
        "\xe2\x82",
        "\xf0\x9f\x98",
        "\xc3\xc3\xa9",
        "\xfe",
        "\xff",
    };

    for (const char* bytes : invalid)
        EXPECT_FALSE (read (blobFromBytes (std::string ("<KelmMarquett a=\"") + bytes + "\"/>")).isValid())
            << juce::String::toHexString (bytes, (int) std::strlen (bytes));

    // The limits of each sequence length are accepted and read as written.
    for (const char* bytes : { "\xc2\x80", "\xdf\xbf", "\xe0\xa0\x80", "\xed\x9f\xbf", "\xee\x80\x80", "\xef\xbf\xbd",
                               "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf" })
    {
        const auto tree = read (blobFromBytes (std::string ("<KelmMarquett a=\"") + bytes + "\"/>"));
        ASSERT_TRUE (tree.isValid()) << juce::String::toHexString (bytes, (int) std::strlen (bytes));
        EXPECT_EQ (tree.getProperty ("a").toString().toStdString(), bytes);
    }
}

// Comments, processing instructions and a byte-order mark are read past: what they hold does
// not count, and a comment naming a DOCTYPE keeps the state.
TEST (StateBlob, AcceptsCommentsByteOrderMarkAndWhatASaveWrites)
{
    const std::string param = "<PARAM id=\"hdDrive\" value=\"4\"/>";
    const std::pair<const char*, std::string> cases[] = {
        { "byte-order mark", "\xef\xbb\xbf<?xml version=\"1.0\"?> <KelmMarquett program=\"1\">" + param + "</KelmMarquett>" },
        { "DOCTYPE in a comment", "<?xml version=\"1.0\"?><!-- <!DOCTYPE x [<!ENTITY e \"&e;\">]> --><KelmMarquett program=\"1\">"
                                      + param + "</KelmMarquett>" },
        { "tags and CDATA in a comment", "<KelmMarquett program=\"1\"><!-- <![CDATA[ <PARAM id=\"gate\" value=\"1\"> ]]> -->"
                                             + param + "<!----></KelmMarquett><!-- after -->" },
        { "DOCTYPE in a processing instruction", "<?x <!DOCTYPE x> <PARAM> ?><KelmMarquett program=\"1\">" + param + "</KelmMarquett>" },
        { "references", "<KelmMarquett program=\"1\" a=\"&amp;&lt;&gt;&quot;&apos;&#233;&#x1F600;&#x1f600;&#1;\">&#10;"
                            + param + "</KelmMarquett>" },
        { "spacing and single quotes", "<KelmMarquett\tprogram = '1'\r\n a=\"'\" b='\"'\n>" + param + " \n</KelmMarquett >" },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        const auto tree = read (blobFromBytes (text));
        ASSERT_TRUE (tree.isValid());
        EXPECT_EQ (static_cast<int> (tree.getProperty (stateIds::program)), 1);
        ASSERT_EQ (tree.getChildWithName (stateIds::param).getNumProperties(), 2);
        EXPECT_EQ (tree.getChildWithName (stateIds::param).getProperty (stateIds::id).toString(), "hdDrive");
        EXPECT_EQ (tree.getNumChildren(), 1);
    }

    // Every character a path can hold comes back as written.
    for (const juce::String path : { juce::String ("/a \"q\" 'a' & <b> c;d"), juce::String ("/t\tn\nr\r\x01\x7f"),
                                     juce::String::fromUTF8 ("/\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\xef\xbb\xbf\xf4\x8f\xbf\xbf") })
    {
        StateProperties p;
        p.irPath[0] = path;
        p.irPath[1] = path + "/x";
        juce::MemoryBlock blob;
        writeStateBlob (paramState ({ { "hdDrive", 1.0 } }), p, blob);
        const auto tree = read (blob);
        ASSERT_TRUE (tree.isValid()) << path;
        EXPECT_EQ (readStateProperties (tree, 8).irPath[0], path);
        EXPECT_EQ (readStateProperties (tree, 8).irPath[1], path + "/x");
    }
}

// Markup that is not well-formed XML, or that no save writes (a DTD, CDATA, text), is refused.
TEST (StateBlob, RefusesMalformedMarkupAndWhatNoSaveWrites)
{
    const std::pair<const char*, std::string> cases[] = {
        { "DOCTYPE", "<!DOCTYPE KelmMarquett><KelmMarquett program=\"1\"/>" },
        { "DOCTYPE after a comment", "<!-- c --><!DOCTYPE KelmMarquett><KelmMarquett program=\"1\"/>" },
        { "DOCTYPE after a comment holding one", "<!-- <!DOCTYPE x> --> <!DOCTYPE x><KelmMarquett/>" },
        { "DOCTYPE in lower case", "<!doctype KelmMarquett><KelmMarquett program=\"1\"/>" },
        { "DOCTYPE inside the root", "<KelmMarquett program=\"1\"><!DOCTYPE x></KelmMarquett>" },
        { "CDATA", "<KelmMarquett program=\"1\"><![CDATA[ x ]]></KelmMarquett>" },
        { "CDATA hiding a close tag", "<KelmMarquett><![CDATA[</KelmMarquett>]]><a><a></a></a></KelmMarquett>" },
        { "unterminated comment", "<KelmMarquett program=\"1\"/><!-- x" },
        { "comment closed only by its own opening", "<!--><KelmMarquett program=\"1\"/>" },
        { "unterminated processing instruction", "<?xml version=\"1.0\"<KelmMarquett program=\"1\"/>" },
        { "tag in a stray quote", "<KelmMarquett><PARAM \"<a>\"/></KelmMarquett>" },
        { "attribute without a value", "<KelmMarquett program/>" },
        { "unquoted value", "<KelmMarquett program=1/>" },
        { "space before the name", "< KelmMarquett program=\"1\"/>" },
        { "comment inside a tag", "<KelmMarquett <!-- c --> program=\"1\"/>" },
        { "name in other characters", "<KelmMarquett\xc3\xa9 program=\"1\"/>" },
        { "unknown entity", "<KelmMarquett a=\"&e;\"/>" },
        { "named entity in other case", "<KelmMarquett a=\"&AMP;\"/>" },
        { "reference with an upper-case X", "<KelmMarquett a=\"&#X1f600;\"/>" },
        { "text", "<KelmMarquett program=\"1\">text</KelmMarquett>" },
        { "text as a reference", "<KelmMarquett program=\"1\">&lt;</KelmMarquett>" },
        { "attributes without space between", "<KelmMarquett a=\"1\"b=\"2\"/>" },
        { "reference running past the quote", "<KelmMarquett a=\"&x\" b=\"y;\"/>" },
        { "reference hiding a comment", "<KelmMarquett>&<!--;<a>--></KelmMarquett>" },
        { "bare ampersand", "<KelmMarquett>a & b</KelmMarquett>" },
        { "empty decimal reference", "<KelmMarquett a=\"&#;\"/>" },
        { "empty hexadecimal reference", "<KelmMarquett a=\"&#x;\"/>" },
        { "thirteen decimal digits", "<KelmMarquett a=\"&#1234567890123;\"/>" },
        { "nine hexadecimal digits", "<KelmMarquett a=\"&#x123456789;\"/>" },
        { "letters in a decimal reference", "<KelmMarquett a=\"&#1a;\"/>" },
        { "close tag with nothing open", "</a><KelmMarquett program=\"1\"><a>" },
        { "cut-off close tag", "<KelmMarquett program=\"1\"></KelmMarquett" },
    };

    for (const auto& [name, text] : cases)
        EXPECT_FALSE (read (blobFromBytes (text)).isValid()) << name;
}

// States that earlier readers took, wrongly or never returning from: each call refuses them
// promptly.
TEST (StateBlob, RefusesWhatEarlierReadersTookOrHungOn)
{
    for (const auto& [name, text] : kelm::test::misreadStateTexts())
    {
        SCOPED_TRACE (name);
        auto valid = std::make_shared<bool> (true);
        ASSERT_TRUE (kelm::test::returnsWithin (std::chrono::seconds (10), [valid, blob = blobFromBytes (text)] {
            *valid = read (blob).isValid();
        })) << "did not return";
        EXPECT_FALSE (*valid);
    }
}

// The tree holds what juce::ValueTree::fromXml makes of the same text with JUCE's own XML
// parser, the reader of earlier releases, byte for byte: every attribute as a string property,
// in document order, and the elements as children. So do saves of paths whose bytes JUCE's
// writer writes as references XML refuses (surrogates, code points past U+10FFFF, controls, the
// reader's marker), which those releases read back.
TEST (StateBlob, TreeIsWhatJuceMakesOfTheText)
{
    const auto saveOf = [] (const std::string& hd, const std::string& mt) {
        StateProperties p;
        p.program = 2;
        p.irPath[0] = juce::String (juce::CharPointer_UTF8 (hd.c_str()));
        p.irPath[1] = juce::String (juce::CharPointer_UTF8 (mt.c_str()));
        juce::MemoryBlock blob;
        writeStateBlob (paramState ({ { "hdDrive", 4.5 }, { "gate", -60.0 } }), p, blob);
        return std::string (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
    };

    std::vector<std::pair<std::string, std::string>> cases = {
        { "a save", saveOf ("/a \"b\" & <c>\t\x01\xc3\xa9\xf0\x9f\x98\x80", "") },
        { "nested elements, names with punctuation",
          "<KelmMarquett z=\"1\" a=\"2\" x:y=\"3\"><PARAM id=\"x\"><i j=\"k\"><l/></i></PARAM><e.f-g_h i=\"\"/></KelmMarquett>" },
        { "references in hex and with leading zeros",
          "<KelmMarquett a=\"&#x1;&#xd800;&#x0010FFFD;&#x3FFFFF;&#00065534;\"><PARAM b=\"&#1114112;&#x10fffd;\"/></KelmMarquett>" },
    };

    const auto names = kelm::test::namesWrittenAsReferences (40, 3);
    for (size_t i = 0; i < names.size(); ++i)
        cases.emplace_back ("a save of paths " + std::to_string (i), saveOf ("/" + names[i], "~/" + names[(i + 1) % names.size()]));

    // Names, values and their order, and whether each value is a string, through the tree.
    const std::function<std::string (const juce::ValueTree&)> describe = [&describe] (const juce::ValueTree& t) {
        juce::String s = "<" + t.getType().toString();
        for (int i = 0; i < t.getNumProperties(); ++i)
        {
            const auto name = t.getPropertyName (i);
            s << " " << name.toString() << "=" << (t.getProperty (name).isString() ? "'" : "?") << t.getProperty (name).toString();
        }
        s << ">";
        for (const auto& child : t)
            s << describe (child);
        return (s + "</>").toStdString();
    };

    for (const auto& [name, xml] : cases)
    {
        SCOPED_TRACE (name + ": " + xml);
        const auto tree = read (blobFromBytes (xml));
        ASSERT_TRUE (tree.isValid());
        const auto xmlElement = juce::parseXML (juce::String::fromUTF8 (xml.data(), (int) xml.size()));
        ASSERT_NE (xmlElement, nullptr);
        const auto expected = juce::ValueTree::fromXml (*xmlElement);

        EXPECT_EQ (describe (tree), describe (expected));
    }
}

// A path of any bytes that juce::String holds safely reads back byte for byte, in one path or
// both. Where JUCE's writer would not give a path's bytes back (a Latin-1 name), the path is
// written with byte references into the text JUCE writes for an empty path; every other state
// is JUCE's own text, also for paths juce::String does not hold safely (bytes it reads as zero,
// which JUCE's writer stops at). Which paths JUCE gives back is checked against JUCE itself, and
// what it keeps is written as JUCE writes it, as is statexml::juceAttributeText's text of any bytes.
TEST (StateBlob, PathsOfAnyBytesReadBackExactly)
{
    using kelm::test::stringOfBytes;
    const auto params = paramState ({ { "hdDrive", 4.5 }, { "gate", -60.0 } });

    // JUCE's blob of the state with the given paths.
    const auto juceBlob = [&params] (const juce::String& hd, const juce::String& mt) {
        auto tree = params.createCopy();
        tree.setProperty (stateIds::program, 3, nullptr);
        tree.setProperty (stateIds::uiScale, static_cast<double> (0.8f), nullptr);
        tree.setProperty (stateIds::uiHeight, 0, nullptr);
        tree.setProperty (stateIds::hdIrPath, hd, nullptr);
        tree.setProperty (stateIds::mtIrPath, mt, nullptr);
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), blob);
        return blob;
    };

    const auto writeBlob = [&params] (const std::string& hd, const std::string& mt) {
        StateProperties p;
        p.program = 3;
        p.irPath[0] = stringOfBytes (hd);
        p.irPath[1] = stringOfBytes (mt);
        juce::MemoryBlock blob;
        writeStateBlob (params, p, blob);
        return blob;
    };

    const auto textOf = [] (const juce::MemoryBlock& blob) {
        return std::string (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
    };

    // The bytes JUCE's writer lost are all that differs.
    auto expected = textOf (juceBlob ({}, {}));
    expected.replace (expected.find ("hdIrPath=\"\""), 11, "hdIrPath=\"/irs/caf&#4194537;.wav\"");
    expected.replace (expected.find ("mtIrPath=\"\""), 11, "mtIrPath=\"/a&#4194537;&amp;&#4194497;z\"");
    EXPECT_EQ (textOf (writeBlob ("/irs/caf\xe9.wav", "/a\xe9&\xc1z")), expected);

    std::vector<std::string> names;
    for (const auto& list : { kelm::test::latin1Names(), kelm::test::namesJuceStringsDoNotHoldSafely(),
                              kelm::test::randomByteNames (300, 31), kelm::test::namesWrittenAsReferences (8, 9) })
        names.insert (names.end(), list.begin(), list.end());
    names.push_back ("cab one.wav");

    int written = 0, lost = 0, beside = 0;

    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string paths[] = { "/irs/" + names[i], i % 4 == 0 ? std::string() : "~/" + names[(i + 7) % names.size()] };
        SCOPED_TRACE (juce::String::toHexString (paths[0].data(), (int) paths[0].size()) + " / "
                      + juce::String::toHexString (paths[1].data(), (int) paths[1].size()));

        const auto blob = writeBlob (paths[0], paths[1]);
        const auto* b = static_cast<const char*> (blob.getData());
        ASSERT_GT (blob.getSize(), 9u);
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 4), blob.getSize() - 9);
        EXPECT_EQ (b[blob.getSize() - 1], 0);

        const auto back = read (blob);
        ASSERT_TRUE (back.isValid());
        const auto q = readStateProperties (back, 8);
        EXPECT_EQ (q.program, 3);
        EXPECT_EQ (back.getNumChildren(), 2);

        // Saving what was read writes the same blob.
        juce::MemoryBlock again;
        writeStateBlob (back, q, again);
        EXPECT_EQ (again, blob);

        // Each path as it was when JUCE's writer keeps it or it is written with byte
        // references, else as JUCE's text gives it; JUCE's text when neither path is written
        // with byte references.
        const auto juces = juceBlob (stringOfBytes (paths[0]), stringOfBytes (paths[1]));
        const auto juceBack = read (juces);
        ASSERT_TRUE (juceBack.isValid());
        const auto juceProperties = readStateProperties (juceBack, 8);
        bool anyWritten = false, juceKeepsName = juceProperties.irPath[0].toStdString() == paths[0];

        for (int side = 0; side < 2; ++side)
        {
            const auto juceRead = juceProperties.irPath[side].toStdString();
            const auto text = statexml::byteKeepingAttributeText (paths[side]);
            EXPECT_FALSE (juceRead == paths[side] && text.has_value());
            EXPECT_EQ (q.irPath[side].toStdString(), text.has_value() ? paths[side] : juceRead);
            anyWritten = anyWritten || text.has_value();
            written += text.has_value() ? 1 : 0;
            lost += juceRead != paths[side] && ! text.has_value() ? 1 : 0;
        }

        EXPECT_EQ (blob == juces, ! anyWritten);

        // JUCE's writer's text for the name (between v=" and "/>), which statexml writes alike.
        juce::XmlElement element ("x");
        element.setAttribute ("v", stringOfBytes (names[i]));
        auto juceText = element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
        juceText = juceText.substr (6, juceText.size() - 9);
        EXPECT_EQ (statexml::juceAttributeText (names[i]), juceText);

        // Beside bytes it loses, a name JUCE's writer keeps is written as it writes it.
        if (const auto text = statexml::byteKeepingAttributeText ("\xe9 " + names[i] + " \xe9.wav");
            text.has_value() && juceKeepsName)
        {
            EXPECT_EQ (*text, "&#4194537; " + juceText + " &#4194537;.wav");
            ++beside;
        }
    }

    EXPECT_GT (written, 50);
    EXPECT_GT (lost, 50);
    EXPECT_GT (beside, 20);
}

// Saved numbers read exactly as juce::String::getDoubleValue reads them wherever that does not
// overflow (exponents of up to nine digits): a table of forms and seeded random ones.
TEST (StateBlob, NumbersReadAsJuceReadsThem)
{
    std::vector<std::string> texts = {
        "0.8", "0.37272727", "0.3727272727272727272727", "123456789012345678901234", "-0", "-0.0", "0.", "-.", ".", "+",
        " \t\n\r\v\f5", "+-1", "1e", "1e+", "1e-", "1E5", "1.5e-3x", "0e999", "0.0e-999", "9.99e308", "1e309", "-1e308",
        "2.2250738585072014e-308", "4.9e-324", "1e-320", "1e-308", "99999999999999999999", "0.000000000000000000000000001",
        "00000000000000000000000000001.5", "1.000000000000000000000000001", "nan", "NAN", "-nan", "inf", "-Inf", "infinity",
        "na", "i", "1e999999999", "-1e-999999999", "12345678901234567890e-10", "1" + std::string (400, '0') + "e-390",
    };

    std::mt19937 rng (17);
    const auto below = [&rng] (int n) { return static_cast<int> (rng() % static_cast<unsigned> (n)); };

    for (int i = 0; i < 20000; ++i)
    {
        std::string t = below (8) == 0 ? " " : "";
        t += "+-"[below (2)];
        if (below (3) == 0)
            t.pop_back();
        for (int k = below (25); k > 0; --k)
            t += static_cast<char> ('0' + below (10));
        if (below (2) == 0)
            t += ".";
        for (int k = below (25); k > 0; --k)
            t += static_cast<char> ('0' + below (10));
        if (below (2) == 0)
        {
            t += "eE"[below (2)];
            if (below (2) == 0)
                t += "+-"[below (2)];
            for (int k = below (5); k > 0; --k)
                t += static_cast<char> ('0' + below (10));
        }
        texts.push_back (t);
    }

    for (const auto& t : texts)
    {
        const auto expected = juce::String (t).getDoubleValue();
        const auto actual = statexml::readNumber (t);

        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (actual)) << t;
        else
            ASSERT_EQ (std::memcmp (&actual, &expected, sizeof (double)), 0) << t << ": " << actual << " for " << expected;
    }
}

TEST (StateBlob, RootTagMatchesWithoutCaseButKeepsTheStateType)
{
    const auto tree = read (blobFromText ("<kelmMARQUETT program=\"2\"><PARAM id=\"hdDrive\" value=\"1\"/></kelmMARQUETT>"));
    ASSERT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType(), stateType);
    EXPECT_EQ (tree.getType().toString(), "KelmMarquett");
    EXPECT_EQ (static_cast<int> (tree.getProperty (stateIds::program)), 2);
    ASSERT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ (tree.getChild (0).getProperty (stateIds::id).toString(), "hdDrive");

    juce::MemoryBlock again;
    writeStateBlob (tree, {}, again);
    EXPECT_TRUE (juce::String::fromUTF8 (static_cast<const char*> (again.getData()) + 8, static_cast<int> (again.getSize()) - 9)
                     .contains ("<KelmMarquett "));
}

TEST (StateBlob, TextEndsAtTheStoredLengthOrAZeroByte)
{
    // The stored length stops the text before the trailing garbage.
    const juce::String text = "<KelmMarquett program=\"4\"/>";
    auto blob = blobFromText (text + "<garbage");
    static_cast<juce::uint32*> (blob.getData())[1] = static_cast<juce::uint32> (text.length());
    EXPECT_TRUE (read (blob).isValid());

    // A stored length beyond the blob is cut to the blob.
    auto longer = blobFromText (text);
    static_cast<juce::uint32*> (longer.getData())[1] = 0x7fffffffu;
    EXPECT_TRUE (read (longer).isValid());

    // A zero byte ends the text early.
    auto zero = blobFromText (text + juce::String::charToString (' ') + "<more/>");
    static_cast<char*> (zero.getData())[8 + text.length()] = 0;
    EXPECT_TRUE (read (zero).isValid());
}

TEST (StateBlob, PropertiesFallBackAndAreMadeSafe)
{
    struct Case { const char* xml; int program; float scale; int height; };

    const Case cases[] = {
        { "<KelmMarquett/>", 0, 0.8f, 0 },
        { "<KelmMarquett program=\"5\" uiScale=\"0.37272727\" uiHeight=\"260\"/>", 5, 0.8f, 0 },
        { "<KelmMarquett uiScale=\"0.3727\" uiHeight=\"261\"/>", 0, 0.3727f, 261 },
        { "<KelmMarquett uiScale=\"0.3715\" uiHeight=\"260\"/>", 0, 0.8f, 0 },
        { "<KelmMarquett uiScale=\"0.3705\" uiHeight=\"260\"/>", 0, 0.3705f, 260 },
        { "<KelmMarquett program=\"8\"/>", 7, 0.8f, 0 },
        { "<KelmMarquett program=\"-1\"/>", 0, 0.8f, 0 },
        { "<KelmMarquett program=\"99999999999999999999\"/>", 7, 0.8f, 0 },
        { "<KelmMarquett program=\"nan\" uiScale=\"nan\"/>", 0, 0.8f, 0 },
        { "<KelmMarquett uiScale=\"inf\" uiHeight=\"-40\"/>", 0, 0.8f, 0 },
        { "<KelmMarquett uiScale=\"1e999\" uiHeight=\"1e999\"/>", 0, 0.8f, 0 },
        { "<KelmMarquett uiScale=\"-2.5\" uiHeight=\"5000000000\"/>", 0, -2.5f, 1000000 },
        // Exponents past an int read like 1e999, or as zero.
        { "<KelmMarquett program=\"1e9999999999\" uiScale=\"1e9999999999\" uiHeight=\"1e9999999999\"/>", 0, 0.8f, 0 },
        { "<KelmMarquett program=\"1e3000000000\" uiScale=\"1e4294967306\" uiHeight=\"-1e4294967306\"/>", 0, 0.8f, 0 },
        { "<KelmMarquett program=\"3.5e-9999999999\" uiScale=\"1e-99999\" uiHeight=\"1e-4294967306\"/>", 0, 0.0f, 0 },
        { "<KelmMarquett program=\" +4.9\" uiScale=\"6.25e-1\" uiHeight=\"3e2\"/>", 4, 0.625f, 300 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        const auto tree = read (blobFromText (c.xml));
        ASSERT_TRUE (tree.isValid());
        const auto p = readStateProperties (tree, 8);
        EXPECT_EQ (p.program, c.program);
        EXPECT_EQ (p.uiScale, c.scale);
        EXPECT_EQ (p.uiHeight, c.height);
        EXPECT_TRUE (p.irPath[0].isEmpty());
        EXPECT_TRUE (p.irPath[1].isEmpty());
    }
}

TEST (StateBlob, ParameterValuesAreLegalAndComplete)
{
    const juce::StringArray ids { "hdDrive", "gate", "hdMic", "tlTime" };
    // Defaults for non-finite values, whole steps for the rest.
    const auto legalValue = [] (const juce::String& id, double v) {
        if (! std::isfinite (v))
            return id == "gate" ? -90.0 : id == "tlTime" ? 380.0 : id == "hdMic" ? 0.0 : 3.0;
        return std::round (v);
    };

    auto tree = read (blobFromText ("<KelmMarquett>"
                                    "<PARAM id=\"hdDrive\" value=\"nan\"/>"
                                    "<PARAM id=\"gate\" value=\"-1e999\"/>"
                                    "<PARAM id=\"hdMic\" value=\"2.4\"/>"
                                    "<PARAM id=\"unknown\" value=\"inf\"/>"
                                    "<OTHER id=\"tlTime\" value=\"5\"/>"
                                    "</KelmMarquett>"));
    ASSERT_TRUE (tree.isValid());
    sanitiseParameterValues (tree, ids, legalValue);

    std::map<juce::String, juce::var> values;
    for (const auto& child : tree)
        if (child.hasType (stateIds::param))
            values[child.getProperty (stateIds::id).toString()] = child.getProperty (stateIds::value);

    EXPECT_EQ (static_cast<double> (values["hdDrive"]), 3.0);
    EXPECT_EQ (static_cast<double> (values["gate"]), -90.0);
    EXPECT_EQ (static_cast<double> (values["hdMic"]), 2.0);
    EXPECT_EQ (static_cast<double> (values["tlTime"]), 380.0); // missing: added with its default
    EXPECT_EQ (values["unknown"].toString(), "inf");           // not ours: left alone
    EXPECT_EQ (tree.getNumChildren(), 6);
}

// Truncated, bit-flipped and random blobs never crash the reader, and whatever it accepts
// yields properties in range.
TEST (StateBlob, SurvivesDamagedBlobs)
{
    StateProperties p;
    p.program = 6;
    p.uiScale = 1.1f;
    p.uiHeight = 900;
    p.irPath[0] = "/tmp/a.wav";
    p.irPath[1] = "~/b.aiff";

    juce::MemoryBlock good;
    writeStateBlob (paramState ({ { "hdDrive", 4.5 }, { "gate", -60.0 }, { "hdMic", 2 } }), p, good);

    std::mt19937 rng (1234);
    const auto check = [] (const juce::MemoryBlock& blob) {
        const auto tree = read (blob);

        if (! tree.isValid())
            return;

        EXPECT_EQ (tree.getType(), stateType);
        const auto q = readStateProperties (tree, 8);
        EXPECT_GE (q.program, 0);
        EXPECT_LE (q.program, 7);
        EXPECT_TRUE (std::isfinite (q.uiScale));
        EXPECT_GE (q.uiHeight, 0);
    };

    for (size_t n = 0; n <= good.getSize(); ++n)
        check (juce::MemoryBlock (good.getData(), n));

    for (int round = 0; round < 5000; ++round)
    {
        auto blob = good;
        auto* bytes = static_cast<unsigned char*> (blob.getData());
        const int flips = 1 + static_cast<int> (rng() % 8);

        for (int f = 0; f < flips; ++f)
            bytes[rng() % blob.getSize()] ^= static_cast<unsigned char> (1u << (rng() % 8));

        check (blob);
    }

    for (int round = 0; round < 2000; ++round)
    {
        juce::MemoryBlock blob (rng() % 300);
        auto* bytes = static_cast<unsigned char*> (blob.getData());

        for (size_t i = 0; i < blob.getSize(); ++i)
            bytes[i] = static_cast<unsigned char> (rng());

        // Half of them keep a valid magic and length so the text itself gets parsed.
        if (round % 2 == 0 && blob.getSize() > 8)
        {
            static_cast<juce::uint32*> (blob.getData())[0] = 0x21324356u;
            static_cast<juce::uint32*> (blob.getData())[1] = static_cast<juce::uint32> (blob.getSize() - 9);
        }

        check (blob);
    }
}
