#include "StateBlob.h"

#include "StateXml.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace kelm
{

namespace
{

constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!" read as little endian

// The blob juce::AudioProcessor::copyXmlToBinary writes, byte for byte: the magic, the text's
// length, the single-line text and a zero byte. Written here so that this file needs no more
// of JUCE than its data structures (the fuzz build has no audio-processor module).
void writeXmlBlob (const juce::XmlElement& xml, juce::MemoryBlock& dest)
{
    bool written = false;

    {
        juce::MemoryOutputStream out (dest, false);
        written = out.writeInt (static_cast<int> (blobMagic)) && out.writeInt (0);
        xml.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        written = written && out.writeByte (0);
    }

    if (! written || dest.getSize() < 9)
    {
        dest.reset();
        return;
    }

    const auto length = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (dest.getSize() - 9));
    std::memcpy (static_cast<char*> (dest.getData()) + 4, &length, sizeof (length));
}

// The reader's bytes as they are: values may hold JUCE's UTF-8 forms of surrogates and of code
// points past U+10FFFF, which juce::String keeps byte for byte (fromUTF8 would only add a
// debug assertion).
juce::String stringOf (const std::string& s)
{
    return juce::String (juce::CharPointer_UTF8 (s.data()), juce::CharPointer_UTF8 (s.data() + s.size()));
}

// Adds an element's attributes to the tree as string properties, in document order, and its
// children as child trees, as juce::ValueTree::fromXml does. Recurses once per level: the
// reader's trees are at most statexml::Limits::maxDepth deep.
void addContent (const statexml::Element& element, juce::ValueTree& tree)
{
    for (const auto& [name, value] : element.attributes)
        tree.setProperty (juce::Identifier (stringOf (name)), stringOf (value), nullptr);

    for (const auto& child : element.children)
    {
        juce::ValueTree childTree (juce::Identifier (stringOf (child.name)));
        addContent (child, childTree);
        tree.appendChild (childTree, nullptr);
    }
}

// A property as a number. Restored properties are strings, read with the reader's own number
// reader: juce::String's overflows on a long exponent.
double numberOf (const juce::var& value)
{
    if (! value.isString())
        return static_cast<double> (value);

    const auto text = value.toString();
    return statexml::readNumber ({ text.toRawUTF8(), text.getNumBytesAsUTF8() });
}

double finiteOr (const juce::var& value, double fallback)
{
    if (value.isVoid())
        return fallback;

    const auto d = numberOf (value);
    return std::isfinite (d) ? d : fallback;
}

// Puts each attribute text into the empty value JUCE wrote for its path in the root's start tag
// of the blob's one-line XML, keeping the blob's layout. Returns false, leaving the blob alone,
// unless each path's empty value is there exactly once.
bool spliceAttributeTexts (juce::MemoryBlock& blob, const std::optional<std::string> (&texts)[2])
{
    if (blob.getSize() < 9)
        return false;

    auto xml = std::string (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);

    // JUCE writes the declaration, a space and the root's start tag, whose values hold no '>'.
    const auto declarationEnd = xml.find ("?>");
    const auto rootStart = xml.find ('<', declarationEnd == std::string::npos ? 0 : declarationEnd);
    const auto rootEnd = xml.find ('>', rootStart);

    if (rootStart == std::string::npos || rootEnd == std::string::npos)
        return false;

    // From the last attribute on, so that earlier positions stay put.
    std::pair<std::size_t, const std::string*> inserts[2];
    const juce::Identifier* ids[] = { &stateIds::hdIrPath, &stateIds::mtIrPath };
    int count = 0;

    for (int side = 0; side < 2; ++side)
    {
        if (! texts[side].has_value())
            continue;

        const auto attribute = " " + ids[side]->toString().toStdString() + "=\"\"";
        const auto tag = std::string_view (xml).substr (rootStart, rootEnd - rootStart);
        const auto at = tag.find (attribute);

        if (at == std::string_view::npos || tag.find (attribute, at + 1) != std::string_view::npos)
            return false;

        inserts[count++] = { rootStart + at + attribute.size() - 1, &*texts[side] };
    }

    if (count == 2 && inserts[0].first < inserts[1].first)
        std::swap (inserts[0], inserts[1]);

    for (int i = 0; i < count; ++i)
        xml.insert (inserts[i].first, *inserts[i].second);

    juce::MemoryBlock spliced;
    juce::MemoryOutputStream out (spliced, false);
    out.writeInt (static_cast<int> (blobMagic));
    out.writeInt (static_cast<int> (xml.size()));
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    out.flush();
    blob = std::move (spliced);
    return true;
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

    const auto write = [&state, &dest] {
        dest.reset();

        if (auto xml = state.createXml())
            writeXmlBlob (*xml, dest);
    };

    // A path whose bytes JUCE's writer would not give back (a Latin-1 file name) is written by
    // statexml instead, into the empty value JUCE writes for it. Every other state is JUCE's
    // text as it is.
    std::optional<std::string> texts[2];

    // All of a path's bytes: String::getNumBytesAsUTF8 counts them only up to a byte JUCE reads as zero.
    for (int side = 0; side < 2; ++side)
        texts[side] = statexml::byteKeepingAttributeText (properties.irPath[side].toRawUTF8());

    if (! texts[0].has_value() && ! texts[1].has_value())
        return write();

    for (int side = 0; side < 2; ++side)
        if (texts[side].has_value())
            state.setProperty (side == 0 ? stateIds::hdIrPath : stateIds::mtIrPath, juce::String(), nullptr);

    write();

    if (spliceAttributeTexts (dest, texts))
        return;

    // Not reached with the writer's layout; written as JUCE writes the paths all the same.
    state.setProperty (stateIds::hdIrPath, properties.irPath[0], nullptr);
    state.setProperty (stateIds::mtIrPath, properties.irPath[1], nullptr);
    write();
}

bool savesWithinReaderLimit (const juce::ValueTree& state, const juce::StringArray& ids)
{
    // Program, uiScale and uiHeight.
    constexpr std::size_t numNumberProperties = 3;

    auto probe = state.createCopy();
    auto numbers = numNumberProperties;

    for (auto child : probe)
    {
        if (ids.contains (child.getProperty (stateIds::id).toString()))
        {
            child.setProperty (stateIds::value, juce::String(), nullptr);
            ++numbers;
        }
    }

    StateProperties zero;
    zero.uiScale = 0.0f;
    juce::MemoryBlock blob;
    writeStateBlob (probe, zero, blob);

    // The blob holds a header of 8 bytes and a zero byte besides the text.
    if (blob.getSize() <= 9)
        return false;

    // Later saves write the probe's elements and attributes, nested alike, and at most this much
    // more text: the reader itself, with its byte limit less that, says whether all of them read.
    statexml::Limits limits;
    const auto growth = 2 * longestPathText + numbers * longestNumberText;

    if (growth >= limits.maxBytes)
        return false;

    limits.maxBytes -= growth;
    statexml::Element root;
    return statexml::parseDocument (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9, root, limits);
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
    // comes first. No more than one byte past the reader's size limit is looked at.
    const statexml::Limits limits;
    const auto available = std::min (static_cast<size_t> (std::min (storedLength, sizeInBytes - 8)), limits.maxBytes + 1);
    const auto* text = bytes + 8;
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));
    const auto length = zero != nullptr ? static_cast<size_t> (zero - text) : available;

    statexml::Element root;

    if (! statexml::parseDocument (text, length, root, limits))
        return {};

    if (! stringOf (root.name).equalsIgnoreCase (stateType.toString()))
        return {};

    juce::ValueTree state (stateType);
    addContent (root, state);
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

    // The parameter state binds each parameter to the last child naming it, whatever the
    // child's type, so every such child gets a legal value.
    for (auto child : state)
    {
        const auto id = child.getProperty (stateIds::id).toString();

        if (! ids.contains (id))
            continue;

        if (child.hasType (stateIds::param))
            seen.insert (id);

        const auto value = child.getProperty (stateIds::value);
        child.setProperty (stateIds::value, legalValue (id, value.isVoid() ? missing : numberOf (value)), nullptr);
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
