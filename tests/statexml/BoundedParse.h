#pragma once

#include "StateXml.h"

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

namespace kelm::statexml::test
{

struct Parsed
{
    bool accepted = false;
    Element root;
};

// Runs fn on a thread of its own and waits at most `limit` for its result: a call that hangs
// fails the test that asked (nullopt) instead of freezing the run. fn must own what it reads.
template <typename Function>
auto runBounded (Function fn, std::chrono::seconds limit = std::chrono::seconds (10)) -> std::optional<decltype (fn())>
{
    std::packaged_task<decltype (fn())()> task (std::move (fn));
    auto result = task.get_future();
    std::thread (std::move (task)).detach();

    if (result.wait_for (limit) != std::future_status::ready)
        return std::nullopt;

    return result.get();
}

// Parses a copy of the text within runBounded's time limit.
inline std::optional<Parsed> parseBounded (std::string text, const Limits& limits = {})
{
    return runBounded ([text = std::move (text), limits] {
        Parsed parsed;
        parsed.accepted = parseDocument (text.data(), text.size(), parsed.root, limits);
        return parsed;
    });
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
