// Seeded documents written from XML's grammar, well-formed or with faults put in where they
// can stand: each knows whether the reader must accept it and, if so, the tree it holds.

#include "BoundedParse.h"
#include "JuceUtf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace kelm::statexml;
using kelm::statexml::test::describe;
using kelm::statexml::test::parseBounded;

namespace
{

// Small limits, so that generated documents reach them.
Limits generatorLimits()
{
    Limits limits;
    limits.maxBytes = 1200;
    limits.maxDepth = 5;
    limits.maxElements = 30;
    limits.maxAttributes = 12;
    return limits;
}

// The marker the reader rewrites references with, and the references it rewrites: what JUCE's
// writer writes but XML refuses.
constexpr std::uint32_t marker = 0x10fffd;

bool isCarried (std::uint32_t c)
{
    return (c >= 1 && c < 32 && c != '\t' && c != '\n' && c != '\r') || (c >= 0xd800 && c <= 0xdfff) || c == 0xfffe
        || c == 0xffff || (c > 0x10ffff && c <= 0x3fffff);
}

struct Generated
{
    std::string text;
    bool accept = false;
    bool faulty = false; // holds a fault put in; otherwise refused only for a limit
    Element tree;
};

class DocumentGenerator
{
public:
    DocumentGenerator (std::uint32_t seed, const Limits& l) : rng (seed), limits (l) {}

    Generated next()
    {
        out.clear();
        faulty = chance (0.5);
        faults = 0;
        elements = attributes = deepest = 0;

        Generated g;
        prolog();

        // Now and then a straight line of nested elements to the depth limit or one past it.
        chainDepth = chance (0.1) ? limits.maxDepth + pick (2) : 0;
        element (g.tree, 1);
        const auto rootEnd = out.size();

        for (int i = pick (3); i > 0; --i)
            misc();

        if (fault (0.08))
        {
            const char* const junk[] = { "<second/>", "<KelmMarquett/>", "x", "&amp;", "<![CDATA[ ]]>", "<!DOCTYPE r>", "</r>" };
            out += junk[pick (7)];
        }

        if (fault (0.08))
            out.resize (static_cast<std::size_t> (pick (static_cast<int> (rootEnd))));

        g.text = out;
        g.faulty = faults > 0;
        g.accept = faults == 0 && elements <= limits.maxElements && attributes <= limits.maxAttributes
                && deepest <= limits.maxDepth && out.size() <= limits.maxBytes;
        return g;
    }

private:
    std::mt19937 rng;
    Limits limits;
    std::string out;
    bool faulty = false;
    int faults = 0;
    int elements = 0, attributes = 0, deepest = 0, chainDepth = 0;

    int pick (int n) { return n <= 0 ? 0 : static_cast<int> (rng() % static_cast<unsigned> (n)); }
    bool chance (double p) { return std::uniform_real_distribution<double> (0.0, 1.0) (rng) < p; }

    template <typename T, std::size_t n>
    const T& oneOf (const T (&items)[n]) { return items[pick (static_cast<int> (n))]; }

    // True, and the document marked as one to refuse, where a fault is to be put in.
    bool fault (double p)
    {
        if (! faulty || ! chance (p))
            return false;

        ++faults;
        return true;
    }

    // A character for a reference: those the reader rewrites (the C0 controls, surrogates,
    // U+FFFE, U+FFFF and code points past U+10FFFF up to 0x3fffff, ends of ranges more often),
    // the marker and its neighbours, markup, whitespace and characters of every UTF-8 length.
    std::uint32_t referencedCharacter()
    {
        static const std::uint32_t ends[] = { 1, 8, 11, 12, 14, 31, 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xfffe, 0xffff,
                                              0x110000, 0x1fffff, 0x200000, 0x3fffff };
        static const std::uint32_t others[] = { 'A', ' ', '\t', '\n', '\r', '<', '&', '"', '\'', 0xe9, 0x4e2d, 0xfeff, 0xfffd,
                                                0x1f600, marker - 1, marker, marker, 0x10ffff };

        switch (pick (4))
        {
            case 0: return oneOf (ends);
            case 1:
            {
                std::uint32_t c = 0;
                while (! isCarried (c))
                    c = 1 + static_cast<std::uint32_t> (rng() % 0x3fffff);
                return c;
            }
            default: return oneOf (others);
        }
    }

    // A character that may stand raw in a value, comment or processing instruction.
    std::uint32_t rawCharacter()
    {
        static const std::uint32_t others[] = { 0xe9, 0x4e2d, 0xfeff, 0xfffd, 0x1f600, 0xf0000, marker - 1, 0x10ffff };
        return chance (0.4) ? marker : oneOf (others);
    }

    // A numeric reference to c in one of the forms XML allows: decimal or hexadecimal, leading
    // zeros, hexadecimal digits in either case.
    std::string reference (std::uint32_t c)
    {
        static const char lower[] = "0123456789abcdef", upper[] = "0123456789ABCDEF";
        const bool hex = chance (0.5);
        const char* digitSet = chance (0.5) ? lower : upper;
        std::string digits;

        for (auto v = c; v > 0 || digits.empty(); v /= hex ? 16 : 10)
            digits.insert (digits.begin(), hex ? digitSet[v % 16] : static_cast<char> ('0' + v % 10));

        digits.insert (0, static_cast<std::size_t> (pick (3)), '0');
        return (hex ? "&#x" : "&#") + digits + ";";
    }

    void raw (std::string& to, std::uint32_t c) { to += kelm::test::juceUtf8 (c); }

    // Writes an attribute value's text (without its quotes), and what the reader must make of it
    // to decoded.
    void value (char quote, std::string& decoded)
    {
        for (int n = pick (6); n > 0; --n)
        {
            switch (pick (6))
            {
                case 0:
                {
                    // (Hex digits, which follow the marker in the rewritten text.)
                    static const std::string alphabet = "abcdefXYZ019 .,;:/-_()[]{}!?#%*+=~|>";
                    for (int k = 1 + pick (6); k > 0; --k)
                    {
                        out += alphabet[static_cast<std::size_t> (pick (static_cast<int> (alphabet.size())))];
                        decoded += out.back();
                    }
                    if (chance (0.3))
                        decoded += (out += quote == '"' ? '\'' : '"').back();
                    break;
                }
                case 1:
                {
                    static const std::pair<const char*, char> named[] = { { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' },
                                                                          { "&quot;", '"' }, { "&apos;", '\'' } };
                    const auto& [entity, c] = oneOf (named);
                    out += entity;
                    decoded += c;
                    break;
                }
                case 2:
                {
                    const auto c = referencedCharacter();
                    out += reference (c);
                    decoded += kelm::test::juceUtf8 (c);
                    break;
                }
                case 3:
                {
                    const auto c = rawCharacter();
                    raw (out, c);
                    decoded += kelm::test::juceUtf8 (c);
                    break;
                }
                case 4:
                {
                    // Whitespace written as itself reads as a space.
                    const char* const spaces[] = { " ", "\t", "\n", "\r\n" };
                    out += oneOf (spaces);
                    decoded += ' ';
                    break;
                }
                default:
                {
                    if (! fault (0.1))
                        break;

                    const char* const bad[] = { "&#0;", "&#x0;", "&#4194304;", "&#x400000;", "&#xFFFFFFFF;", "&#99999999999;",
                                                "&#X41;", "&#;", "&#x;", "&e;", "&AMP;", "&#12a;", "& ", "<", "\xff", "\xc0\xbc",
                                                "\xe0\x80\xbc", "\xed\xa0\x80", "\x80", "\xf4\x90\x80\x80", "\xef\xbf\xbf", "\x01" };
                    out += chance (0.1) ? std::string (1, quote) : std::string (oneOf (bad));
                    break;
                }
            }
        }
    }

    void attributesOf (Element& e)
    {
        static const char* const names[] = { "id", "value", "program", "x", "y:z", "hdIrPath", "_a", "b.c-d", "\xc3\xa9" };
        std::vector<const char*> unused (std::begin (names), std::end (names));
        std::shuffle (unused.begin(), unused.end(), rng);

        for (int i = 0, n = pick (5); i < n; ++i)
        {
            const char* const separators[] = { " ", "\n\t", "  " };
            out += i > 0 && fault (0.02) ? "" : oneOf (separators);
            out += unused[static_cast<std::size_t> (i)];

            // A name without a value, last so that no later name runs on from it.
            if (fault (0.02))
                break;

            const char* const equals[] = { "=", " = ", "\n=\t" };
            out += oneOf (equals);

            if (fault (0.02))
            {
                out += "1"; // unquoted
                continue;
            }

            const char quote = chance (0.5) ? '"' : '\'';
            std::string decoded;
            out += quote;
            value (quote, decoded);

            // A value closed by the other quote runs on into markup, so it is the last one.
            if (fault (0.02))
            {
                out += quote == '"' ? '\'' : '"';
                break;
            }

            out += quote;
            e.attributes.emplace_back (unused[static_cast<std::size_t> (i)], decoded);
            ++attributes;
        }

        if (! e.attributes.empty() && fault (0.04))
            out += " " + e.attributes[static_cast<std::size_t> (pick (static_cast<int> (e.attributes.size())))].first + "=\"1\"";
    }

    void element (Element& e, int depth)
    {
        static const char* const names[] = { "KelmMarquett", "PARAM", "a", "b-c", "d.e", "_f", "g:h", "\xc3\xa9l" };
        ++elements;
        deepest = std::max (deepest, depth);
        e.name = oneOf (names);
        out += "<" + e.name;
        attributesOf (e);

        const char* const spaces[] = { "", " ", "\n" };
        out += oneOf (spaces);

        if (depth >= chainDepth && chance (0.3))
        {
            out += "/>";
            return;
        }

        out += ">";

        for (int n = depth < chainDepth ? 1 : pick (5); n > 0; --n)
        {
            switch (depth < chainDepth ? 0 : pick (4))
            {
                case 0:
                    if (depth <= limits.maxDepth)
                        element (e.children.emplace_back(), depth + 1);
                    break;
                case 1: misc(); break;
                case 2:
                {
                    // Whitespace, also as references, is no text.
                    const char* const spacing[] = { " ", "\r\n", "&#32;", "&#9;", "&#10;", "&#13;" };
                    out += oneOf (spacing);
                    break;
                }
                default:
                {
                    const char* const text[] = { "x", "&amp;", "&#65;", "&#1;", "&#55296;", "&#1114112;", "&#x10fffd;", "\xf4\x8f\xbf\xbd",
                                                 "\xc2\xa0", "&#160;", "<![CDATA[x]]>",
                                                 "<![CDATA[ ]]>", "<!DOCTYPE r>", "<?xml version=\"1.0\"?>", "\xef\xbb\xbf" };
                    if (fault (0.15))
                        out += oneOf (text);
                    break;
                }
            }
        }

        std::string closeName = e.name;

        if (fault (0.03))
            while (closeName == e.name)
                closeName = oneOf (names);

        out += "</" + closeName + (chance (0.2) ? " >" : ">");
    }

    void prolog()
    {
        const bool bom = chance (0.2);

        if (bom)
            out += "\xef\xbb\xbf";

        if (fault (0.03))
            out += bom ? "\xef\xbb\xbf" : "\xff\xfe";

        const bool declarationLate = fault (0.03);

        if (declarationLate)
            misc();

        if (declarationLate || chance (0.5))
        {
            const char* const encodings[] = { "", " encoding=\"UTF-8\"", " encoding='utf-8'", " encoding=\"ISO-8859-1\"", " encoding=\"UTF-16\"" };
            out += "<?xml version=\"1.0\"";
            out += oneOf (encodings);
            out += chance (0.3) ? " standalone=\"yes\"" : "";
            out += chance (0.5) ? "?>" : " ?>";
        }

        for (int i = pick (3); i > 0; --i)
            misc();

        if (fault (0.04))
        {
            const char* const doctypes[] = { "<!DOCTYPE r>", "<!DOCTYPE r [<!ENTITY e \"x\">]>", "<!DOCTYPE r SYSTEM \"r.dtd\">",
                                             "<!DOCTYPE r [<!ENTITY a \"&b;&b;\"><!ENTITY b \"&a;\">]>" };
            out += oneOf (doctypes);
        }
    }

    // Whitespace, a comment or a processing instruction, as may stand outside tags.
    void misc()
    {
        switch (pick (3))
        {
            case 0:
            {
                const char* const spaces[] = { " ", "\n", "\r\n", "\t", "  \n\t" };
                out += oneOf (spaces);
                break;
            }
            case 1: comment(); break;
            default: processingInstruction(); break;
        }
    }

    // A comment's or processing instruction's body: markup, references and characters that
    // mean nothing there. Holds neither "--" nor "?>" and does not end in '-'.
    std::string ignoredBody()
    {
        std::string body;

        for (int n = pick (5); n > 0; --n)
        {
            switch (pick (6))
            {
                case 0: body += reference (referencedCharacter()); break;
                case 1: raw (body, rawCharacter()); break;
                case 2: body += "<a b=\"&#0;\">"; break;
                case 3: body += "<!DOCTYPE x> ]]> & &#xD800;"; break;
                case 4: body += "-x"; break;
                default: body += " text "; break;
            }
        }

        return body;
    }

    void comment()
    {
        out += "<!--" + ignoredBody();

        if (fault (0.05))
            out += chance (0.5) ? "a--b" : "-";

        out += "-->";
    }

    void processingInstruction()
    {
        // (An XML declaration is a fault anywhere but at the start.)
        const bool atStart = out.empty() || out == "\xef\xbb\xbf";

        if (fault (0.04))
        {
            const char* const bad[] = { "<?XML x?>", "<?Xml?>", "<? x?>", "<?>", "<?xml version=\"1.0\"?>" };
            out += bad[pick (atStart ? 4 : 5)];
            return;
        }

        const char* const targets[] = { "p", "kelm", "x-y", "xml-stylesheet", "a.b" };
        out += std::string ("<?") + oneOf (targets);

        if (chance (0.6))
            out += " " + ignoredBody();

        out += "?>";
    }
};

} // namespace

// Every generated document, good or bad, within a time limit each: the reader refuses the bad
// ones and returns exactly the expected tree for the good ones.
TEST (StateXmlGenerated, ReaderAcceptsExactlyTheWellFormedDocumentsWithTheirTrees)
{
    const auto limits = generatorLimits();
    DocumentGenerator generator (20240611u, limits);
    int accepted = 0, faulty = 0, pastALimit = 0;

    for (int i = 0; i < 3000; ++i)
    {
        const auto g = generator.next();
        SCOPED_TRACE ("document " + std::to_string (i) + ": " + testing::PrintToString (g.text));
        const auto parsed = parseBounded (g.text, limits);
        ASSERT_TRUE (parsed.has_value()) << "did not finish";
        ASSERT_EQ (parsed->accepted, g.accept);

        if (g.accept)
            ASSERT_EQ (describe (parsed->root), describe (g.tree));

        accepted += g.accept ? 1 : 0;
        faulty += g.faulty ? 1 : 0;
        pastALimit += ! g.accept && ! g.faulty ? 1 : 0;
    }

    // The run did exercise each side.
    EXPECT_GT (accepted, 600);
    EXPECT_GT (faulty, 600);
    EXPECT_GT (pastALimit, 30);
}
