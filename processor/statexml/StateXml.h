#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kelm::statexml
{

// One element of a parsed document: its name, its attributes in document order and its child
// elements. Text, comments and processing instructions are not kept.
struct Element
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Element> children;
};

// Bounds far above any saved state, which is a few kilobytes with 92 elements and under 200
// attributes.
struct Limits
{
    std::size_t maxBytes = 256 * 1024;
    int maxDepth = 32;
    int maxElements = 2048;
    int maxAttributes = 4096;
};

// Parses one XML document from untrusted bytes with a parser made for them. Returns false, and
// leaves root unspecified, unless the bytes are one well-formed document within the limits.
bool parseDocument (const char* text, std::size_t length, Element& root, const Limits& limits = {});

} // namespace kelm::statexml
