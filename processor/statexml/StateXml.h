#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kelm::statexml
{

// One element of a parsed document: its name, its attributes in document order and its child
// elements, all as UTF-8. Text, comments and processing instructions are not kept. A tree made
// by parseDocument is at most Limits::maxDepth deep, so destroying it recurses no deeper.
struct Element
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Element> children;
};

// Bounds far above any saved state, which is a few kilobytes with 92 elements and under 200
// attributes. maxDepth counts the root as the first level; maxAttributes counts over the
// whole document.
struct Limits
{
    std::size_t maxBytes = 256 * 1024;
    int maxDepth = 32;
    int maxElements = 2048;
    int maxAttributes = 4096;
};

// Parses one XML document from untrusted bytes with expat, always read as UTF-8 whatever its
// XML declaration names (a UTF-8 byte-order mark is skipped). Returns false, and leaves root
// unspecified, unless the bytes are one well-formed XML 1.0 document within the limits, with
// no document type declaration, no CDATA section and no text other than XML whitespace.
// Comments, processing instructions and the XML declaration are read past.
//
// One exception to XML 1.0: numeric character references to the C0 controls other than tab,
// line feed and carriage return, and to U+FFFE and U+FFFF, are read as those characters in
// attribute values (JUCE's XML writer writes them so for any string that holds them). Every
// other reference to a code point that is not an XML character, U+0000 included, is refused.
bool parseDocument (const char* text, std::size_t length, Element& root, const Limits& limits = {});

} // namespace kelm::statexml
