#include "StateXml.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

namespace kelm::statexml
{

namespace
{

// JUCE's XML writer writes every character of a string that is not printable ASCII as a
// decimal reference to the code point its loose UTF-8 decoding yields: up to 0x3fffff (a lead
// byte from 0xf8 still starts four bytes). Some of these XML refuses: the C0 controls other
// than tab, line feed and carriage return, surrogates, U+FFFE and U+FFFF, and everything past
// U+10FFFF. Before parsing, each such reference is rewritten to the marker followed by the
// value in six hexadecimal digits, and each marker already in the document, raw or as a
// reference, is doubled. After parsing, attribute values read a doubled marker as one and a
// marker with its digits as JUCE's own UTF-8 bytes for the value. The rewrite changes no
// document's acceptance: element text other than whitespace is refused anyway, a name holding
// the marker is refused (the parser takes no such name either), and in comments and processing
// instructions it means nothing either way.
constexpr std::uint32_t markerCodePoint = 0x10fffd; // the last private-use character of plane 16
constexpr std::string_view marker = "\xf4\x8f\xbf\xbd";
constexpr std::size_t valueDigits = 6;
constexpr std::uint32_t largestWritten = 0x3fffff;

bool isCarried (std::uint32_t v)
{
    if (v < 32)
        return v != 0 && v != '\t' && v != '\n' && v != '\r';

    return (v >= 0xd800 && v <= 0xdfff) || v == 0xfffe || v == 0xffff || (v > 0x10ffff && v <= largestWritten);
}

// A numeric character reference as XML writes it: "&#" digits ";" or "&#x" hex digits ";"
// (lower-case x only; the digits in any case, with any leading zeros). Values past
// largestWritten are held as largestWritten + 1.
struct Reference
{
    std::size_t end = 0; // one past the ';'
    std::uint32_t value = 0;
};

bool readReference (std::string_view text, std::size_t at, Reference& ref)
{
    const auto n = text.size();

    if (n - at < 3 || text[at] != '&' || text[at + 1] != '#')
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

        value = std::min (value * (hex ? 16u : 10u) + digit, largestWritten + 1);
    }

    if (i == digitsStart || i >= n || text[i] != ';')
        return false;

    ref.end = i + 1;
    ref.value = value;
    return true;
}

// Rewrites the document as described above into out. Returns false, leaving out alone, when
// there is nothing to rewrite.
bool rewriteReferences (std::string_view text, std::string& out)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::size_t copied = 0;
    bool changed = false;

    const auto copyTo = [&] (std::size_t end) {
        if (! changed)
        {
            out.clear();
            out.reserve (text.size() + text.size() / 2);
            changed = true;
        }

        out.append (text.substr (copied, end - copied));
    };

    for (std::size_t i = 0; i < text.size();)
    {
        Reference ref;

        if (text[i] == '&' && readReference (text, i, ref) && (isCarried (ref.value) || ref.value == markerCodePoint))
        {
            copyTo (i);
            out += marker;

            if (ref.value == markerCodePoint)
                out += marker;
            else
                for (int d = static_cast<int> (valueDigits) - 1; d >= 0; --d)
                    out += hexDigits[(ref.value >> (4 * d)) & 0xf];

            i = copied = ref.end;
        }
        else if (text.compare (i, marker.size(), marker) == 0)
        {
            copyTo (i + marker.size());
            out += marker;
            i = copied = i + marker.size();
        }
        else
        {
            ++i;
        }
    }

    if (changed)
        out.append (text.substr (copied));

    return changed;
}

int hexValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';

    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// JUCE's UTF-8 form of a code point (CharPointer_UTF8::write): a four-byte form for everything
// from U+10000, with the lead byte 0xf0 | (c >> 18) also past U+10FFFF.
void appendJuceUtf8 (std::string& out, std::uint32_t c)
{
    if (c < 0x80)
    {
        out += static_cast<char> (c);
        return;
    }

    static constexpr unsigned char leads[] = { 0, 0xc0, 0xe0, 0xf0 };
    const int extra = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    out += static_cast<char> (leads[extra] | (c >> (6 * extra)));

    for (int k = extra - 1; k >= 0; --k)
        out += static_cast<char> (0x80u | ((c >> (6 * k)) & 0x3fu));
}

// An attribute value from the parser with the rewrite undone. Returns false if the value
// holds the marker in a form the rewrite does not make.
bool restoreValue (std::string_view value, std::string& out)
{
    out.clear();
    std::size_t from = 0;

    for (auto at = value.find (marker); at != std::string_view::npos; at = value.find (marker, from))
    {
        out.append (value.substr (from, at - from));
        const auto rest = value.substr (at + marker.size());

        if (rest.compare (0, marker.size(), marker) == 0)
        {
            out += marker;
            from = at + 2 * marker.size();
            continue;
        }

        if (rest.size() < valueDigits)
            return false;

        std::uint32_t code = 0;

        for (std::size_t d = 0; d < valueDigits; ++d)
        {
            const auto h = hexValue (rest[d]);

            if (h < 0)
                return false;

            code = code * 16 + static_cast<std::uint32_t> (h);
        }

        if (! isCarried (code))
            return false;

        appendJuceUtf8 (out, code);
        from = at + marker.size() + valueDigits;
    }

    out.append (value.substr (from));
    return true;
}

bool holdsMarker (const char* s)
{
    return std::string_view (s).find (marker) != std::string_view::npos;
}

struct Reader
{
    XML_Parser parser;
    const Limits& limits;
    Element& root;
    bool rewritten;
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

            if (r.rewritten && holdsMarker (name))
                return r.refuse();

            for (auto** a = atts; *a != nullptr; a += 2)
            {
                if (++r.attributes > r.limits.maxAttributes)
                    return r.refuse();

                auto& value = element->attributes.emplace_back (a[0], std::string()).second;

                if (! r.rewritten)
                    value = a[1];
                else if (holdsMarker (a[0]) || ! restoreValue (a[1], value))
                    return r.refuse();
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
    std::string rewrittenText;
    const bool rewritten = rewriteReferences (original, rewrittenText);
    const auto document = rewritten ? std::string_view (rewrittenText) : original;

    if (document.size() > static_cast<std::size_t> (INT_MAX))
        return false;

    // The named encoding overrides whatever the document's declaration says.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        return false;

    Reader reader { parser.get(), limits, root, rewritten, {} };
    XML_SetUserData (parser.get(), &reader);
    XML_SetElementHandler (parser.get(), Reader::onStart, Reader::onEnd);
    XML_SetCharacterDataHandler (parser.get(), Reader::onText);
    XML_SetStartCdataSectionHandler (parser.get(), Reader::onCdata);
    XML_SetStartDoctypeDeclHandler (parser.get(), Reader::onDoctype);

    const auto status = XML_Parse (parser.get(), document.data(), static_cast<int> (document.size()), XML_TRUE);

    return status == XML_STATUS_OK && ! reader.refused && reader.open.empty() && reader.elements > 0;
}

} // namespace kelm::statexml
