#include "StateXml.h"

#include <expat.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

namespace kelm::statexml
{

namespace
{

// References that XML 1.0 refuses but JUCE's writer writes for characters a string may hold:
// the C0 controls other than tab, line feed and carriage return (as themselves), U+FFFE and
// U+FFFF (as 32 and 33). Each is rewritten before parsing into a reference to base + its
// index, base chosen so that nothing in the document already names [base, base + mappedCount).
constexpr std::uint32_t mappedCount = 34;

int mappedIndex (std::uint32_t codePoint)
{
    if (codePoint < 32)
        return codePoint == 0 || codePoint == '\t' || codePoint == '\n' || codePoint == '\r' ? -1 : static_cast<int> (codePoint);

    if (codePoint == 0xfffe || codePoint == 0xffff)
        return static_cast<int> (codePoint - 0xfffe + 32);

    return -1;
}

// Private-use blocks of planes 15 and 16, far from their ends' non-characters.
constexpr std::uint32_t baseCandidates[] = { 0xf0000, 0xf4000, 0xf8000, 0xfc000, 0x100000, 0x104000, 0x108000, 0x10c000 };
constexpr std::size_t numCandidates = sizeof (baseCandidates) / sizeof (baseCandidates[0]);

// A numeric character reference as XML writes it: "&#" digits ";" or "&#x" hex digits ";"
// (lower-case x only; the digits in any case, with any leading zeros). Values past U+10FFFF
// are held as 0x110000.
struct Reference
{
    std::size_t end = 0; // one past the ';'
    std::uint32_t value = 0;
};

bool readReference (std::string_view text, std::size_t at, Reference& ref)
{
    const auto n = text.size();

    if (at + 2 >= n || text[at] != '&' || text[at + 1] != '#')
        return false;

    auto i = at + 2;
    const bool hex = text[i] == 'x';
    i += hex ? 1 : 0;
    const auto digitsStart = i;
    std::uint32_t value = 0;

    for (; i < n; ++i)
    {
        const char c = text[i];
        std::uint32_t digit;

        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t> (c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t> (c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t> (c - 'A' + 10);
        else
            break;

        value = value * (hex ? 16u : 10u) + digit;

        if (value > 0x10ffff)
            value = 0x110000;
    }

    if (i == digitsStart || i >= n || text[i] != ';')
        return false;

    ref.end = i + 1;
    ref.value = value;
    return true;
}

// Rewrites the references of mappedIndex's characters (see above) into the private-use range
// at a base that the document does not use, raw or as a reference. This is lexical: a
// reference can only start with "&#", and where such a token is no reference (in a comment or
// processing instruction) it means nothing either way. Returns false when every candidate base
// is in use. base is 0 when there was nothing to rewrite.
bool rewriteMappedReferences (std::string_view text, std::string& out, std::uint32_t& base)
{
    bool inUse[numCandidates] = {};
    bool anyMapped = false;

    const auto markUsed = [&inUse] (std::uint32_t codePoint) {
        for (std::size_t c = 0; c < numCandidates; ++c)
            if (codePoint - baseCandidates[c] < mappedCount)
                inUse[c] = true;
    };

    const auto* bytes = reinterpret_cast<const unsigned char*> (text.data());

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        Reference ref;

        if (readReference (text, i, ref))
        {
            markUsed (ref.value);
            anyMapped = anyMapped || mappedIndex (ref.value) >= 0;
        }
        else if (bytes[i] >= 0xf0 && bytes[i] <= 0xf7 && i + 3 < text.size())
        {
            // Any four-byte form, read loosely: malformed ones are refused by the parser anyway.
            markUsed (((bytes[i] & 0x07u) << 18) | ((bytes[i + 1] & 0x3fu) << 12) | ((bytes[i + 2] & 0x3fu) << 6)
                      | (bytes[i + 3] & 0x3fu));
        }
    }

    base = 0;

    if (! anyMapped)
        return true;

    for (std::size_t c = 0; c < numCandidates && base == 0; ++c)
        if (! inUse[c])
            base = baseCandidates[c];

    if (base == 0)
        return false;

    out.clear();
    out.reserve (text.size() + text.size() / 2);

    for (std::size_t i = 0; i < text.size();)
    {
        Reference ref;

        if (readReference (text, i, ref) && mappedIndex (ref.value) >= 0)
        {
            static const char hexDigits[] = "0123456789abcdef";
            const auto codePoint = base + static_cast<std::uint32_t> (mappedIndex (ref.value));
            out += "&#x";

            for (int shift = 20; shift >= 0; shift -= 4)
                out += hexDigits[(codePoint >> shift) & 0xf];

            out += ';';
            i = ref.end;
        }
        else
        {
            out += text[i++];
        }
    }

    return true;
}

// An attribute value from the parser with the private-use characters at base read back as the
// characters their references named.
std::string restoreMapped (const char* value, std::uint32_t base)
{
    std::string out (value);

    if (base == 0)
        return out;

    std::size_t w = 0;
    const auto n = out.size();

    for (std::size_t i = 0; i < n;)
    {
        const auto lead = static_cast<unsigned char> (out[i]);

        // The parser hands over strict UTF-8: a lead byte from 0xf0 starts four bytes.
        if (lead >= 0xf0 && i + 4 <= n)
        {
            const auto codePoint = ((lead & 0x07u) << 18) | ((static_cast<unsigned char> (out[i + 1]) & 0x3fu) << 12)
                                 | ((static_cast<unsigned char> (out[i + 2]) & 0x3fu) << 6)
                                 | (static_cast<unsigned char> (out[i + 3]) & 0x3fu);
            const auto index = codePoint - base;

            if (index < 32)
            {
                out[w++] = static_cast<char> (index);
                i += 4;
                continue;
            }

            if (index < mappedCount)
            {
                out[w++] = '\xef';
                out[w++] = '\xbf';
                out[w++] = index == 32 ? '\xbe' : '\xbf';
                i += 4;
                continue;
            }
        }

        out[w++] = out[i++];
    }

    out.resize (w);
    return out;
}

struct Reader
{
    XML_Parser parser;
    const Limits& limits;
    Element& root;
    std::uint32_t base;
    std::vector<Element*> open;
    int elements = 0;
    int attributes = 0;
    bool refused = false;

    // Stops the parser at once. The flag refuses the document even where expat could not stop
    // early, and keeps later handler calls from doing anything.
    void refuse()
    {
        if (refused)
            return;

        refused = true;

        if (XML_StopParser (parser, XML_FALSE) != XML_STATUS_OK)
            return; // already finishing; the flag still refuses the document
    }

    static Reader& of (void* userData) { return *static_cast<Reader*> (userData); }

    static void XMLCALL onStart (void* userData, const XML_Char* name, const XML_Char** atts)
    {
        auto& r = of (userData);

        if (r.refused)
            return;

        if (static_cast<int> (r.open.size()) >= r.limits.maxDepth || ++r.elements > r.limits.maxElements)
            return r.refuse();

        try
        {
            // Expat reports a second root as an error, so only the first start has no parent.
            // Open elements' addresses stay valid: only the innermost one gains children.
            Element* element = &r.root;

            if (! r.open.empty())
                element = &r.open.back()->children.emplace_back();

            element->name = name;

            for (auto** a = atts; *a != nullptr; a += 2)
            {
                if (++r.attributes > r.limits.maxAttributes)
                    return r.refuse();

                element->attributes.emplace_back (a[0], restoreMapped (a[1], r.base));
            }

            r.open.push_back (element);
        }
        catch (...)
        {
            r.refuse();
        }
    }

    static void XMLCALL onEnd (void* userData, const XML_Char*)
    {
        auto& r = of (userData);

        if (! r.refused && ! r.open.empty())
            r.open.pop_back();
    }

    // Element content of a saved state is whitespace only.
    static void XMLCALL onText (void* userData, const XML_Char* s, int length)
    {
        auto& r = of (userData);

        for (int i = 0; i < length && ! r.refused; ++i)
            if (s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r')
                r.refuse();
    }

    static void XMLCALL onCdata (void* userData) { of (userData).refuse(); }

    // A document type declaration is refused before anything in it is read: no entity is ever
    // declared, so none is expanded.
    static void XMLCALL onDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        of (userData).refuse();
    }
};

struct ParserFree
{
    void operator() (XML_Parser parser) const { XML_ParserFree (parser); }
};

} // namespace

bool parseDocument (const char* text, std::size_t length, Element& root, const Limits& limits)
{
    root = {};

    if (text == nullptr || length == 0 || length > limits.maxBytes || limits.maxDepth < 1)
        return false;

    const std::string_view original (text, length);
    std::string rewritten;
    std::uint32_t base = 0;

    if (! rewriteMappedReferences (original, rewritten, base))
        return false;

    const auto document = base != 0 ? std::string_view (rewritten) : original;

    if (document.size() > static_cast<std::size_t> (INT_MAX))
        return false;

    // The named encoding overrides whatever the document's declaration says.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        return false;

    Reader reader { parser.get(), limits, root, base, {} };
    XML_SetUserData (parser.get(), &reader);
    XML_SetElementHandler (parser.get(), Reader::onStart, Reader::onEnd);
    XML_SetCharacterDataHandler (parser.get(), Reader::onText);
    XML_SetStartCdataSectionHandler (parser.get(), Reader::onCdata);
    XML_SetStartDoctypeDeclHandler (parser.get(), Reader::onDoctype);

    const auto status = XML_Parse (parser.get(), document.data(), static_cast<int> (document.size()), XML_TRUE);

    return status == XML_STATUS_OK && ! reader.refused && reader.open.empty() && reader.elements > 0;
}

} // namespace kelm::statexml
