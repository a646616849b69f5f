#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelm::statexml
{

// One element of a parsed document: its name, its attributes in document order and its child
// elements, all as UTF-8 (attribute values with JUCE's forms of the references parseDocument
// reads beyond XML, below). Text, comments and processing instructions are not kept. A tree made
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
// One exception to XML 1.0: in attribute values, numeric character references to what JUCE's
// XML writer writes for a string's characters but XML refuses (the C0 controls other than tab,
// line feed and carriage return, surrogates, U+FFFE, U+FFFF, and values past U+10FFFF up to
// 0x3fffff, which JUCE's loose UTF-8 decoding yields) are read as the bytes JUCE's own UTF-8
// encoding gives them (a four-byte form with lead byte 0xf0 | (value >> 18) from U+10000 on),
// so that each value holds the bytes JUCE's own XML parser made of it. References to
// 0x400080..0x4000ff, which byteKeepingAttributeText writes, are read as the single byte
// 0x80..0xff they stand for; a value they make one that juce::String does not hold safely
// (below) is refused. References to U+0000 and all others past 0x3fffff are refused.
bool parseDocument (const char* text, std::size_t length, Element& root, const Limits& limits = {});

// JUCE's XML writer keeps a string's bytes when every character its loose UTF-8 decoding
// (CharPointer_UTF8::getAndAdvance) reads is non-zero and JUCE's UTF-8 form of it is the bytes it
// was read from. Not so for bytes that are no UTF-8, such as a Latin-1 file name: "caf\xe9.wav"
// reads as "caf", U+0009, ".wav", and a byte read as zero (a lone 0x80, an overlong form of
// U+0000) ends the writer's text there. For a value whose bytes JUCE's writer would not keep but
// juce::String holds safely, returns the attribute value's text (without quotes) that
// parseDocument reads back as exactly its bytes: each character JUCE's writer keeps written as it
// writes it, and each byte of the others (always 0x80 or more) as a reference to 0x400000 + the
// byte, a value JUCE's writer never writes. For any other value returns nullopt: JUCE's writer
// writes it as ever.
//
// juce::String holds bytes safely when its walks over them stay within them and its copies
// within their allocation from any byte on: from every byte, the character JUCE decodes is
// non-zero and JUCE's UTF-8 form of it is as long as the bytes it was read from, and the
// continuation bytes a lead byte asks for are there before the end; the first byte is no
// continuation byte. A Latin-1 name is held safely when each of its bytes from 0xc0 on is
// followed by a further one to three bytes (as ".wav" does); a byte JUCE reads as zero, an
// overlong form or a lead byte at the very end is not held safely, and writing it exactly would
// let a crafted state put such bytes into the plug-in's strings.
std::optional<std::string> byteKeepingAttributeText (std::string_view value);

// The attribute value's text (without quotes) as JUCE's XML writer writes these bytes: each
// character its loose UTF-8 decoding reads, as it is, as an entity ("&amp;", "&quot;", "&gt;",
// "&lt;") or as a decimal reference, up to the first character it reads as zero.
std::string juceAttributeText (std::string_view value);

// The most text byteKeepingAttributeText or JUCE's XML writer writes for each byte of an
// attribute value: a byte reference ("&#4194537;") stands for one byte. JUCE's writer writes less:
// at most 6 for a one-byte character ("&quot;", "&#127;") and 10 for four bytes ("&#1114109;").
constexpr std::size_t maxAttributeTextPerByte = 10;

// Reads a saved number as JUCE's String::getDoubleValue does (leading ASCII whitespace, one
// sign, "nan" and "inf" in any case, digits with at most one point, then an exponent; the first
// 18 significant digits count; anything after the number is ignored and no number reads as 0),
// except that an exponent of any length is read as its value: a number too large for a double
// reads as an infinity and one too small as zero, where JUCE's own reading overflows an int.
double readNumber (std::string_view text);

} // namespace kelm::statexml
