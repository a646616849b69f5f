#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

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

// State texts that made JUCE's XML parser recurse until the stack ran out, each behind markup
// a byte-by-byte screen does not see as such: overlong forms of '<' (which JUCE's decoder reads
// as '<') and tags inside a quote where no attribute value can start.
inline std::vector<std::pair<const char*, std::string>> stackBreakingStateTexts()
{
    const std::string lt = "\xc0\xbc";

    // 66 bytes. In the form "&&e;" JUCE's lookup of the nested entity finds "e" itself again.
    std::pair<const char*, std::string> entity {
        "self-referring entity behind overlong '<'",
        "<?xml version=\"1.0\"?>" + lt + "!DOCTYPE a [" + lt + "!ENTITY e \"&&e;\">]><a>&e;</a>"
    };

    std::pair<const char*, std::string> overlongNest { "40000 levels behind overlong '<'", "<KelmMarquett>" };
    std::pair<const char*, std::string> quotedNest { "40000 levels in a stray quote", "<KelmMarquett><PARAM \"" };

    for (int i = 0; i < 40000; ++i)
    {
        overlongNest.second += lt + "a>";
        quotedNest.second += "<a>";
    }

    overlongNest.second += "</KelmMarquett>";
    quotedNest.second += "\"/></KelmMarquett>";
    return { entity, overlongNest, quotedNest };
}

} // namespace kelm::test
