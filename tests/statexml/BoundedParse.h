#pragma once

#include "StateXml.h"

#include "../support/ReturnsWithin.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace kelm::statexml::test
{

struct Parsed
{
    bool accepted = false;
    Element root;
};

// Parses a copy of the text on a thread of its own: nullopt when that takes longer than only a
// hang would, so that the test fails instead of freezing the run. The copy has no byte after
// the text (no terminating zero), so that the sanitizer build sees any read past its end.
inline std::optional<Parsed> parseBounded (const std::string& text, const Limits& limits = {})
{
    auto parsed = std::make_shared<Parsed>();
    std::shared_ptr<char[]> copy (new char[std::max<std::size_t> (text.size(), 1)]);
    std::copy (text.begin(), text.end(), copy.get());

    if (! ::kelm::test::returnsWithin (std::chrono::seconds (10), [parsed, copy, size = text.size(), limits] {
            parsed->accepted = parseDocument (copy.get(), size, parsed->root, limits);
        }))
        return std::nullopt;

    return *parsed;
}

// A tree as one line with every byte outside printable ASCII escaped, for comparing trees and
// showing where they differ.
inline std::string describe (const Element& e)
{
    const auto quoted = [] (const std::string& s) {
        static const char hex[] = "0123456789abcdef";
        std::string out = "\"";

        for (const char ch : s)
        {
            const auto c = static_cast<unsigned char> (ch);

            if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"')
            {
                out += ch;
            }
            else
            {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }

        return out + "\"";
    };

    std::string out = "<" + quoted (e.name);

    for (const auto& [name, value] : e.attributes)
        out += " " + quoted (name) + "=" + quoted (value);

    out += ">";

    for (const auto& child : e.children)
        out += describe (child);

    return out + "</>";
}

} // namespace kelm::statexml::test
