#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace kelm::test
{

// A saved-state blob around the given text bytes, which need not be valid XML or UTF-8:
// "VC2!", the text's length as 32-bit little endian, the text and a zero byte.
inline juce::MemoryBlock blobAroundText (const std::string& text)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return blob;
}

} // namespace kelm::test
