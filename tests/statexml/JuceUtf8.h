#pragma once

#include <cstdint>
#include <string>

namespace kelm::test
{

// The bytes JUCE's UTF-8 writer (CharPointer_UTF8::write) gives a code point up to 0x3fffff:
// the four-byte form with lead byte 0xf0 | (c >> 18) for every code point from U+10000 on, past
// U+10FFFF too. JUCE's loose decoding reads them back as c, so a string made of them is written
// by JUCE's XML writer as references to exactly these code points.
inline std::string juceUtf8 (std::uint32_t c)
{
    if (c < 0x80)
        return std::string (1, static_cast<char> (c));

    const int extra = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
    const unsigned char leads[] = { 0, 0xc0, 0xe0, 0xf0 };
    std::string out (1, static_cast<char> (leads[extra] | (c >> (6 * extra))));

    for (int k = extra - 1; k >= 0; --k)
        out += static_cast<char> (0x80 | ((c >> (6 * k)) & 0x3f));

    return out;
}

} // namespace kelm::test
