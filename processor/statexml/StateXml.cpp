#include "StateXml.h"

namespace kelm::statexml
{

bool parseDocument (const char*, std::size_t, Element&, const Limits&)
{
    return false;
}

} // namespace kelm::statexml
