#include "StateXml.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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
//
// A byte that JUCE's writer would lose (see byteKeepingAttributeText) is written as a reference
// to byteReferenceBase + the byte, always 0x80 or more. These are carried like the others and
// read back as the single raw byte, into values that juce::String holds safely only.
constexpr std::uint32_t markerCodePoint = 0x10fffd; // the last private-use character of plane 16
constexpr std::string_view marker = "\xf4\x8f\xbf\xbd";
constexpr std::size_t valueDigits = 6;
constexpr std::uint32_t largestWritten = 0x3fffff;
constexpr std::uint32_t byteReferenceBase = 0x400000;
constexpr std::uint32_t largestRead = byteReferenceBase + 0xff;

bool isByteReference (std::uint32_t v)
{
    return v >= byteReferenceBase + 0x80 && v <= largestRead;
}

bool isCarried (std::uint32_t v)
{
    if (v < 32)
        return v != 0 && v != '\t' && v != '\n' && v != '\r';

    return (v >= 0xd800 && v <= 0xdfff) || v == 0xfffe || v == 0xffff || (v > 0x10ffff && v <= largestWritten)
        || isByteReference (v);
}

// A numeric character reference as XML writes it: "&#" digits ";" or "&#x" hex digits ";"
// (lower-case x only; the digits in any case, with any leading zeros). Values past
// largestRead are held as largestRead + 1.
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

        value = std::min (value * (hex ? 16u : 10u) + digit, largestRead + 1);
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

// The length of JUCE's UTF-8 form of a code point: four bytes for everything from U+10000.
std::size_t juceUtf8Length (std::uint32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// JUCE's UTF-8 form of a code point (CharPointer_UTF8::write), with the lead byte
// 0xf0 | (c >> 18) also past U+10FFFF.
void appendJuceUtf8 (std::string& out, std::uint32_t c)
{
    if (c < 0x80)
    {
        out += static_cast<char> (c);
        return;
    }

    static constexpr unsigned char leads[] = { 0, 0xc0, 0xe0, 0xf0 };
    const auto extra = static_cast<int> (juceUtf8Length (c)) - 1;
    out += static_cast<char> (leads[extra] | (c >> (6 * extra)));

    for (int k = extra - 1; k >= 0; --k)
        out += static_cast<char> (0x80u | ((c >> (6 * k)) & 0x3fu));
}

// One character as JUCE's loose UTF-8 decoding (CharPointer_UTF8::getAndAdvance) reads it from
// text[at], which must exist: a lead byte's own bits, then as many of the continuation bytes its
// high bits ask for (three at most) as follow. Sets length to the bytes read.
std::uint32_t juceDecode (std::string_view text, std::size_t at, std::size_t& length)
{
    const auto lead = static_cast<unsigned char> (text[at]);
    length = 1;

    if (lead < 0x80)
        return lead;

    std::uint32_t mask = 0x7f, bit = 0x40;
    int extra = 0;

    for (; (lead & bit) != 0 && bit > 0x8; bit >>= 1, mask >>= 1)
        ++extra;

    std::uint32_t c = lead & mask;

    for (; extra > 0 && at + length < text.size(); --extra, ++length)
    {
        const auto next = static_cast<unsigned char> (text[at + length]);

        if ((next & 0xc0) != 0x80)
            break;

        c = (c << 6) | (next & 0x3fu);
    }

    return c;
}

// True when juce::String handles the bytes as safely as UTF-8, whichever byte its walks start
// or land on. Its walks differ for bytes that are no UTF-8: getAndAdvance takes only the
// continuation bytes that follow, operator++ skips as many bytes as a lead byte asks for
// whatever they are, operator-- goes back over up to four continuation bytes, and a string
// made from a pointer is sized by decoding but copied byte by byte to the terminator. So from
// every byte: the character decoded is non-zero and JUCE's UTF-8 form of it is as long as the
// bytes it was read from (else the copy overruns its allocation), and the bytes a lead byte
// asks for are there before the end (else operator++ passes the terminator). The first byte
// is no continuation byte (else operator-- goes back past the start).
bool juceWalksSafely (std::string_view text)
{
    if (! text.empty() && (static_cast<unsigned char> (text[0]) & 0xc0) == 0x80)
        return false;

    for (std::size_t at = 0; at < text.size(); ++at)
    {
        const auto b = static_cast<unsigned char> (text[at]);
        const std::size_t asked = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : 0;

        if (at + asked >= text.size() && asked > 0)
            return false;

        std::size_t length = 0;
        const auto c = juceDecode (text, at, length);

        if (c == 0 || juceUtf8Length (c) != length)
            return false;
    }

    return true;
}

// JUCE's XML writer writes these characters as they are (XmlOutputFunctions::LegalCharLookupTable).
bool isWrittenAsIs (std::uint32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || (c < 0x80 && std::string_view (" .,;:-()_+=?!$#@[]/|*%~{}'\\").find (static_cast<char> (c)) != std::string_view::npos);
}

// A character of an attribute value as JUCE's XML writer writes it.
void appendAsJuceWrites (std::string& out, std::uint32_t c)
{
    if (isWrittenAsIs (c))
        out += static_cast<char> (c);
    else if (c == '&')
        out += "&amp;";
    else if (c == '"')
        out += "&quot;";
    else if (c == '>')
        out += "&gt;";
    else if (c == '<')
        out += "&lt;";
    else
        out += "&#" + std::to_string (c) + ";";
}

// An attribute value from the parser with the rewrite undone. Returns false if the value
// holds the marker in a form the rewrite does not make.
bool restoreValue (std::string_view value, std::string& out)
{
    out.clear();
    std::size_t from = 0;
    bool holdsBytes = false;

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

        if (isByteReference (code))
        {
            out += static_cast<char> (code - byteReferenceBase);
            holdsBytes = true;
        }
        else
            appendJuceUtf8 (out, code);
        from = at + marker.size() + valueDigits;
    }

    out.append (value.substr (from));

    // The writer writes raw bytes only into values juce::String holds safely.
    return ! holdsBytes || juceWalksSafely (out);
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

std::optional<std::string> byteKeepingAttributeText (std::string_view value)
{
    std::string text;
    bool lost = false;

    for (std::size_t at = 0, length = 0; at < value.size(); at += length)
    {
        const auto c = juceDecode (value, at, length);
        const auto bytes = value.substr (at, length);
        std::string juceBytes;
        appendJuceUtf8 (juceBytes, c);

        if (c != 0 && bytes == juceBytes)
        {
            appendAsJuceWrites (text, c);
            continue;
        }

        // Only a byte from 0x80 starts more than one byte or reads as another value.
        lost = true;

        for (const auto b : bytes)
            text += "&#" + std::to_string (byteReferenceBase + static_cast<unsigned char> (b)) + ";";
    }

    if (! lost || ! juceWalksSafely (value))
        return std::nullopt;

    return text;
}

std::string juceAttributeText (std::string_view value)
{
    std::string text;

    for (std::size_t at = 0, length = 0; at < value.size(); at += length)
    {
        const auto c = juceDecode (value, at, length);

        if (c == 0)
            break;

        appendAsJuceWrites (text, c);
    }

    return text;
}

} // namespace kelm::statexml
