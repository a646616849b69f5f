// Fuzz target: the input as the XML text of a saved state, through the state reader; every
// attribute value of a document it reads then goes through the number reader, as restoring does.

#include "StateXml.h"

#include <cstddef>
#include <cstdint>

namespace
{

// Kept, so that the number reader's work is not dropped as unused.
volatile double sink = 0.0;

// Parsed trees are at most Limits::maxDepth deep.
void readNumbers (const kelm::statexml::Element& element)
{
    for (const auto& attribute : element.attributes)
        sink = kelm::statexml::readNumber (attribute.second);

    for (const auto& child : element.children)
        readNumbers (child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    kelm::statexml::Element root;

    if (kelm::statexml::parseDocument (reinterpret_cast<const char*> (data), size, root))
        readNumbers (root);

    return 0;
}
