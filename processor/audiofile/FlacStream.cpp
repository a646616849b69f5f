#include "FlacStream.h"

namespace kelm::audiofile
{

FileStart decodeFlacStart (const FileBytes&, bool, const Limits&)
{
    FileStart result;
    result.outcome = Outcome::unsupported;
    return result;
}

} // namespace kelm::audiofile
