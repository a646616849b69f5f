// Fuzz target: the input as the XML text of a saved state, through the state reader; every
// attribute value of a document it reads then goes through the number reader, as restoring does,
// and is written as a save writes it and read back, which must give the same bytes.

#include "StateXml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

// Kept, so that the number reader's work is not dropped as unused.
volatile double sink = 0.0;

// The value written as a save writes a path (byte references where JUCE's writer would lose
// bytes, else JUCE's text), within the most text a byte is written as, and read back exactly.
void checkWrittenValue (const std::string& value)
{
    using namespace kelm::statexml;

    const auto kept = byteKeepingAttributeText (value);
    const auto text = kept.has_value() ? *kept : juceAttributeText (value);

    if (text.size() > maxAttributeTextPerByte * value.size())
        std::abort();

    // The text may be larger than a state: the limit is the reader's, not what this checks.
    const std::string document = "<a v=\"" + text + "\"/>";
    Limits limits;
    limits.maxBytes = document.size();
    Element back;

    if (! parseDocument (document.data(), document.size(), back, limits) || back.attributes.size() != 1
        || back.attributes[0].second != value)
        std::abort();
}

// Parsed trees are at most Limits::maxDepth deep.
void readValues (const kelm::statexml::Element& element)
{
    for (const auto& attribute : element.attributes)
    {
        sink = kelm::statexml::readNumber (attribute.second);
        checkWrittenValue (attribute.second);
    }

    for (const auto& child : element.children)
        readValues (child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    kelm::statexml::Element root;

    if (kelm::statexml::parseDocument (reinterpret_cast<const char*> (data), size, root))
        readValues (root);

    return 0;
}
