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

// State texts that earlier readers took or never returned from: a processing instruction
// followed by text (JUCE's parser loops on it without end; 44 bytes as a blob), references to
// code points that are no characters (taken as bytes that are not UTF-8), an empty root before
// a full one (taken as a state without parameters) and a duplicated attribute (taken with its
// last value).
inline std::vector<std::pair<const char*, std::string>> misreadStateTexts()
{
    return {
        { "processing instruction then text", "<KelmMarquett><?p?>x</KelmMarquett>" },
        { "reference to a surrogate", "<KelmMarquett hdIrPath=\"/a&#xD800;\"/>" },
        { "reference past U+10FFFF", "<KelmMarquett hdIrPath=\"/a&#x110000;\"/>" },
        { "reference to 0xFFFFFFFF", "<KelmMarquett hdIrPath=\"/a&#xFFFFFFFF;\"/>" },
        { "empty root before a full one", "<KelmMarquett/><KelmMarquett program=\"1\"><PARAM id=\"hdDrive\" value=\"1\"/></KelmMarquett>" },
        { "duplicated attribute", "<KelmMarquett program=\"1\" program=\"2\"/>" },
    };
}

} // namespace kelm::test
