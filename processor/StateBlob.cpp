#include "StateBlob.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace kelm
{

namespace
{

constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!" read as little endian

// A saved state is two levels deep (the root and its "PARAM" children); anything far deeper
// is not ours, and the XML parser recurses once per level.
constexpr int maxNestingDepth = 32;

// Bounds far above any saved state, which is a few kilobytes with 92 elements and under 200
// attributes; even two paths of the longest length the system allows, every character
// escaped, stay well inside them. The XML parser and the value tree take time that grows
// faster than the text for some contents (long values full of character references, many
// differently named attributes, a save of many attributes), so a text beyond them is refused
// rather than left to hold up the host.
constexpr size_t maxTextBytes = 256 * 1024;
constexpr int maxElements = 2048;
constexpr int maxAttributes = 4096;

// True when the bytes are UTF-8 as RFC 3629 defines it: no overlong forms, no surrogates
// (U+D800..DFFF), nothing past U+10FFFF, no stray continuation bytes and no cut-off sequences.
// JUCE's own check lets overlong forms through and its decoder reads them, so "\xC0\xBC" would
// reach the parser as '<' while the screen below, which reads bytes, never saw one.
bool isStrictUtf8 (const std::string& text)
{
    const auto* s = reinterpret_cast<const unsigned char*> (text.data());
    const auto n = text.size();

    for (size_t i = 0; i < n;)
    {
        const auto lead = s[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The sequence length and the range of the second byte, which is narrower after the
        // lead bytes whose full range would allow overlong forms, surrogates or code points
        // past U+10FFFF.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
        {
            length = 2;
        }
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
        {
            return false;
        }

        if (n - i < length || s[i + 1] < low || s[i + 1] > high)
            return false;

        for (size_t k = 2; k < length; ++k)
            if ((s[i + k] & 0xc0) != 0x80)
                return false;

        i += length;
    }

    return true;
}

bool isXmlSpace (char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The characters JUCE's parser reads as part of a tag or attribute name, ASCII only: a name
// that goes on in other characters is refused rather than guessed at.
bool isNameChar (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == ':' || c == '.' || c == '-';
}

// Moves i past the character reference or entity at text[i] (an '&'). Only the forms a save
// writes are taken: the five named entities (in any letter case, as the parser reads them) and
// decimal or hexadecimal references of up to 12 or 8 digits. The parser reads anything else up
// to the next ';', or a few characters past an error, wherever that is, and so could read
// quotes and tags differently from the screen.
bool skipReference (const std::string& text, size_t& i)
{
    const auto n = text.size();
    auto j = i + 1;

    for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        const auto length = std::strlen (name);

        if (juce::String (text.substr (j, length)).equalsIgnoreCase (name))
        {
            i = j + length;
            return true;
        }
    }

    if (j >= n || text[j] != '#')
        return false;

    ++j;
    const bool hex = j < n && (text[j] == 'x' || text[j] == 'X');
    j += hex ? 1 : 0;
    const auto digitsStart = j;

    const auto isDigit = [hex] (char c) {
        return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    };

    while (j < n && isDigit (text[j]))
        ++j;

    const auto digits = j - digitsStart;

    if (digits == 0 || digits > (hex ? 8u : 12u) || j >= n || text[j] != ';')
        return false;

    i = j + 1;
    return true;
}

// Screens the text before the parser sees it, reading it as JUCE's parser does and refusing
// whatever the two could read differently. Refused are: document type declarations (their
// entity definitions can expand or recurse without bound), CDATA sections and other "<!"
// markup except comments, nesting deeper than maxNestingDepth, more elements or attributes
// than maxElements and maxAttributes, a text that ends inside a tag, comment or processing
// instruction or before its elements are closed (the parser would accept a cut-off start tag as
// a complete element), a close tag with no element open, a start tag that is not a name
// followed by name="value" or name='value' attributes, and references other than the ones a
// save writes. Comments and processing instructions are skipped as the parser skips them: to
// the first "-->" or "?>" after their opening. The text must be strict UTF-8, so that every
// byte below 0x80 is the character the parser reads.
bool structureIsSound (const std::string& text)
{
    const auto n = text.size();
    int depth = 0;
    int elements = 0;
    int attributes = 0;
    size_t i = 0;

    const auto startsWith = [&text] (size_t at, const char* s) { return text.compare (at, std::strlen (s), s) == 0; };

    // Moves i past the first `end` at or after `from`; false when there is none.
    const auto skipPast = [&text, &i] (size_t from, const char* end) {
        const auto at = text.find (end, from);

        if (at == std::string::npos)
            return false;

        i = at + std::strlen (end);
        return true;
    };

    const auto skipSpace = [&text, n] (size_t& j) {
        while (j < n && isXmlSpace (text[j]))
            ++j;
    };

    const auto skipName = [&text, n] (size_t& j) {
        const auto start = j;

        while (j < n && isNameChar (text[j]))
            ++j;

        return j > start;
    };

    while (i < n)
    {
        if (text[i] == '&')
        {
            if (! skipReference (text, i))
                return false;

            continue;
        }

        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        if (startsWith (i, "<!--"))
        {
            if (! skipPast (i + 4, "-->"))
                return false;

            continue;
        }

        if (startsWith (i, "<!"))
            return false;

        if (startsWith (i, "<?"))
        {
            if (! skipPast (i + 2, "?>"))
                return false;

            continue;
        }

        // The parser takes everything up to the next '>' as the close tag, whatever it holds.
        if (startsWith (i, "</"))
        {
            if (--depth < 0 || ! skipPast (i + 2, ">"))
                return false;

            continue;
        }

        if (++depth > maxNestingDepth || ++elements > maxElements)
            return false;

        auto j = i + 1;

        if (! skipName (j))
            return false;

        for (;;)
        {
            skipSpace (j);

            if (j >= n)
                return false;

            if (text[j] == '>')
                break;

            if (text[j] == '/' && j + 1 < n && text[j + 1] == '>')
            {
                --depth;
                ++j;
                break;
            }

            if (! skipName (j))
                return false;

            skipSpace (j);

            if (j >= n || text[j] != '=')
                return false;

            ++j;
            skipSpace (j);

            if (j >= n || (text[j] != '"' && text[j] != '\''))
                return false;

            if (++attributes > maxAttributes)
                return false;

            const char quote = text[j++];

            while (j < n && text[j] != quote)
            {
                if (text[j] != '&')
                    ++j;
                else if (! skipReference (text, j))
                    return false;
            }

            if (j >= n)
                return false;

            ++j;
        }

        i = j + 1;
    }

    return depth == 0;
}

double finiteOr (const juce::var& value, double fallback)
{
    if (value.isVoid())
        return fallback;

    const auto d = static_cast<double> (value);
    return std::isfinite (d) ? d : fallback;
}

} // namespace

void writeStateBlob (const juce::ValueTree& parameterState, const StateProperties& properties, juce::MemoryBlock& dest)
{
    auto state = parameterState.createCopy();
    state.setProperty (stateIds::program, properties.program, nullptr);
    state.setProperty (stateIds::uiScale, static_cast<double> (properties.uiScale), nullptr);
    state.setProperty (stateIds::uiHeight, properties.uiHeight, nullptr);
    state.setProperty (stateIds::hdIrPath, properties.irPath[0], nullptr);
    state.setProperty (stateIds::mtIrPath, properties.irPath[1], nullptr);

    dest.reset();

    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, dest);
}

juce::ValueTree readStateBlob (const void* data, int sizeInBytes, const juce::Identifier& stateType)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != blobMagic)
        return {};

    const auto storedLength = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (storedLength <= 0)
        return {};

    // The text ends at the stored length, the blob's end or the first zero byte, whichever
    // comes first. It is copied so that everything after this point reads a terminated string.
    const auto available = std::min (static_cast<size_t> (std::min (storedLength, sizeInBytes - 8)), maxTextBytes + 1);
    const auto* textStart = bytes + 8;
    const auto* zero = static_cast<const char*> (std::memchr (textStart, 0, available));
    const auto length = zero != nullptr ? static_cast<size_t> (zero - textStart) : available;

    if (length > maxTextBytes)
        return {};

    // A UTF-8 byte-order mark before the XML is skipped.
    const auto bom = length >= 3 && std::memcmp (textStart, "\xef\xbb\xbf", 3) == 0 ? size_t { 3 } : size_t { 0 };
    const std::string text (textStart + bom, length - bom);

    if (! isStrictUtf8 (text))
        return {};

    if (! structureIsSound (text))
        return {};

    const auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (text.c_str(), static_cast<int> (text.size())));

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
        return {};

    const auto parsed = juce::ValueTree::fromXml (*xml);

    if (! parsed.isValid())
        return {};

    juce::ValueTree state (stateType);
    state.copyPropertiesAndChildrenFrom (parsed, nullptr);
    return state;
}

StateProperties readStateProperties (const juce::ValueTree& state, int numPrograms)
{
    StateProperties p;

    const auto program = finiteOr (state.getProperty (stateIds::program), 0.0);
    p.program = static_cast<int> (juce::jlimit (0.0, static_cast<double> (std::max (0, numPrograms - 1)), program));

    // The editor clamps the scale to its own range; this only keeps the value a usable float.
    const auto scale = finiteOr (state.getProperty (stateIds::uiScale), 0.8);
    p.uiScale = static_cast<float> (juce::jlimit (-1.0e6, 1.0e6, scale));

    // Heights below 1 mean "derived from the scale" and the editor caps large ones, so limiting
    // the range changes nothing it shows; it keeps the conversion to int defined.
    const auto height = finiteOr (state.getProperty (stateIds::uiHeight), 0.0);
    p.uiHeight = static_cast<int> (juce::jlimit (0.0, 1.0e6, height));

    // A state saved with the editor at its minimum size (420 by 260 pixels) opens at the
    // default size instead.
    if (std::abs (p.uiScale - 0.37272727f) < 0.002f && p.uiHeight == 260)
    {
        p.uiScale = 0.8f;
        p.uiHeight = 0;
    }

    p.irPath[0] = state.getProperty (stateIds::hdIrPath).toString();
    p.irPath[1] = state.getProperty (stateIds::mtIrPath).toString();
    return p;
}

void sanitiseParameterValues (juce::ValueTree& state, const juce::StringArray& ids,
                              const std::function<double (const juce::String& id, double value)>& legalValue)
{
    constexpr auto missing = std::numeric_limits<double>::quiet_NaN();
    std::set<juce::String> seen;

    for (auto child : state)
    {
        if (! child.hasType (stateIds::param))
            continue;

        const auto id = child.getProperty (stateIds::id).toString();

        if (! ids.contains (id))
            continue;

        seen.insert (id);

        const auto value = child.getProperty (stateIds::value);
        child.setProperty (stateIds::value, legalValue (id, value.isVoid() ? missing : static_cast<double> (value)), nullptr);
    }

    for (const auto& id : ids)
    {
        if (seen.count (id) != 0)
            continue;

        juce::ValueTree child (stateIds::param);
        child.setProperty (stateIds::id, id, nullptr);
        child.setProperty (stateIds::value, legalValue (id, missing), nullptr);
        state.appendChild (child, nullptr);
    }
}

} // namespace kelm
