#pragma once

#include "../statexml/JuceUtf8.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <random>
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
// code points past any its writer writes (taken as bytes that are not UTF-8, among them bytes
// juce::String reads as zero, sizing its copies of them too small), an empty root before
// a full one (taken as a state without parameters) and a duplicated attribute (taken with its
// last value).
inline std::vector<std::pair<const char*, std::string>> misreadStateTexts()
{
    return {
        { "processing instruction then text", "<KelmMarquett><?p?>x</KelmMarquett>" },
        { "reference past 0x3fffff", "<KelmMarquett hdIrPath=\"/a&#4194304;\"/>" },
        { "reference to 0xFFFFFFFF", "<KelmMarquett hdIrPath=\"/a&#xFFFFFFFF;\"/>" },
        { "empty root before a full one", "<KelmMarquett/><KelmMarquett program=\"1\"><PARAM id=\"hdDrive\" value=\"1\"/></KelmMarquett>" },
        { "duplicated attribute", "<KelmMarquett program=\"1\" program=\"2\"/>" },
        { "byte references to bytes read as zero", "<KelmMarquett hdIrPath=\"/a&#4194496;&#4194432;bcdefghijklmnopqrstuvwxyz.wav\"/>" },
    };
}

// File names (no '/') as their raw bytes, holding what JUCE's XML writer writes as references
// that XML refuses: surrogates, code points past U+10FFFF with every lead byte from 0xf4 to
// 0xff, every C0 control, the private-use characters an earlier reader borrowed (all eight
// blocks with a control, and split over two consecutive names), the marker the reader rewrites
// with, and then numRandom seeded names of random code points up to 0x3fffff.
inline std::vector<std::string> namesWrittenAsReferences (int numRandom, std::uint32_t seed)
{
    std::string controls;
    for (char c = 1; c < 32; ++c)
        controls += c;

    const std::string m = "\xf4\x8f\xbf\xbd";
    std::vector<std::string> names {
        "high \xed\xa0\x80\xed\xaf\xbf low \xed\xb0\x80\xed\xbf\xbf.wav",
        "\xf4\x90\x80\x80 \xf5\x80\x80\x80 \xf6\xbf\xbf\xbf \xf7\xbf\xbf\xbf.wav",
        "\xf8\x80\x80\x80 \xfb\xbf\xbf\xbf \xfc\x80\x80\x80 \xff\xbf\xbf\xbf.wav",
        controls + "\x7f\xef\xbf\xbe\xef\xbf\xbf.wav",
        "\xf3\xb0\x80\x80\xf3\xb4\x80\x85\xf3\xb8\x80\xa1\xf3\xbc\x80\x90\xf4\x80\x80\x80\xf4\x84\x80\x80\xf4\x88\x80\x80"
        "\xf4\x8c\x80\x80\x01.wav",
        "\xf3\xb0\x80\x80\xf3\xb4\x80\x85\xf3\xb8\x80\xa1\xf3\xbc\x80\x90.wav",
        "\xf4\x80\x80\x80\xf4\x84\x80\x80\xf4\x88\x80\x80\xf4\x8c\x80\x80\x1f.wav",
        m + "000001" + m + m + "&#1; " + m + "\x01" + m,
    };

    std::mt19937 rng (seed);
    const auto below = [&rng] (std::uint32_t n) { return static_cast<std::uint32_t> (rng() % n); };

    for (int i = 0; i < numRandom; ++i)
    {
        std::string name;

        for (auto n = 1 + below (12); n > 0; --n)
        {
            std::uint32_t c = 0;

            switch (below (6))
            {
                case 0: c = 1 + below (31); break;
                case 1: c = 0xd800 + below (0x800); break;
                case 2: c = 0x110000 + below (0x3fffff - 0x10ffff); break;
                case 3: c = below (2) == 0 ? 0x10fffd : 0xfffe + below (2); break;
                default: c = 1 + below (0x3fffff); break;
            }

            name += c == '/' ? std::string ("_") : juceUtf8 (c);
        }

        names.push_back (name);
    }

    return names;
}

// A juce::String holding exactly the given bytes, as JUCE holds a file name's bytes. The
// two-pointer constructor copies them; String (CharPointer_UTF8 (p)) sizes its copy by JUCE's
// reading of them, which is too small for a byte read as zero.
inline juce::String stringOfBytes (const std::string& bytes)
{
    return juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

// File names (no '/') whose bytes JUCE's XML writer does not give back but juce::String holds
// safely: Latin-1 names (each byte from 0xc0 followed by further bytes), one beside the reader's
// marker, valid non-ASCII and a surrogate.
inline std::vector<std::string> latin1Names()
{
    return {
        "caf\xe9.wav",
        "\xe9t\xe9 \xe8 l'h\xf4tel \xa9 2001.wav",
        "Se\xf1or \xfc\xdf\xc1.aiff",
        "\xf4\x8f\xbf\xbd\xe9\xf4\x8f\xbf\xbd" "000001 \xc3\xa9\xe9\x01\xff\xbf\xbf\xbf\xed\xa0\xa1.wav",
    };
}

// File names (no '/') whose bytes juce::String does not hold safely: bytes it reads as zero (a
// lone 0x80, lead bytes before ASCII, among them a Latin-1 'a' with grave, overlong forms of
// U+0000) and a lead byte at the very end.
inline std::vector<std::string> namesJuceStringsDoNotHoldSafely()
{
    return { "\x80", "a\x80z.wav", "\xc0" "a \xe0" "b \xf0" "c.wav", "\xe0 la plage.wav", "\xc0\x80 \xe0\x80\x80.wav", "cab.wav\xc3" };
}

// numNames seeded file names of random bytes from 1 to 255 ('/' replaced).
inline std::vector<std::string> randomByteNames (int numNames, std::uint32_t seed)
{
    std::vector<std::string> names;
    std::mt19937 rng (seed);

    for (int i = 0; i < numNames; ++i)
    {
        std::string name;

        for (auto n = 1 + rng() % 16; n > 0; --n)
        {
            const auto b = static_cast<char> (1 + rng() % 255);
            name += b == '/' ? '_' : b;
        }

        names.push_back (name);
    }

    return names;
}

} // namespace kelm::test
