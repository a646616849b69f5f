// Fuzz target: the input as the XML text of a saved state, through the state reader.

#include "StateXml.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    kelm::statexml::Element root;
    kelm::statexml::parseDocument (reinterpret_cast<const char*> (data), size, root);
    return 0;
}
