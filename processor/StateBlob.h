#pragma once

#include "StateXml.h"

#include <juce_data_structures/juce_data_structures.h>

#include <climits>
#include <cstddef>
#include <functional>

namespace kelm
{

// The processor's own values kept in the saved state beside the parameters.
struct StateProperties
{
    int program = 0;
    float uiScale = 0.8f;
    int uiHeight = 0;
    juce::String irPath[2];
};

// The longest path the system opens (PATH_MAX counts the terminating zero). A restore drops a
// longer saved path: it names no file, and saves must stay within the reader's size limit.
constexpr std::size_t longestPathBytes = PATH_MAX - 1;

// The most text a save writes for a path of longestPathBytes.
constexpr std::size_t longestPathText = longestPathBytes * statexml::maxAttributeTextPerByte;

// The most text JUCE writes for a number property: an int in at most 11 characters, a double
// (serialiseDouble) in at most 23: a sign, "0." and 20 decimals (magnitudes from 1e-5 to 1e-4),
// or a sign, 16 significant digits, a point and an exponent such as "e-308".
constexpr std::size_t longestNumberText = 23;

namespace stateIds
{
    const juce::Identifier program { "program" };
    const juce::Identifier uiScale { "uiScale" };
    const juce::Identifier uiHeight { "uiHeight" };
    const juce::Identifier hdIrPath { "hdIrPath" };
    const juce::Identifier mtIrPath { "mtIrPath" };
    const juce::Identifier param { "PARAM" };
    const juce::Identifier id { "id" };
    const juce::Identifier value { "value" };
}

// Sets the properties on a copy of the state tree (in the order program, uiScale, uiHeight, hdIrPath,
// mtIrPath) and writes it as an XML blob: "VC2!", the text's byte length as 32-bit little
// endian, the one-line XML text and a zero byte. The text is JUCE's, except that a path whose
// bytes JUCE's writer would not give back but juce::String holds safely (a Latin-1 file name;
// see statexml::byteKeepingAttributeText) is written so that it reads back byte for byte.
void writeStateBlob (const juce::ValueTree& parameterState, const StateProperties& properties, juce::MemoryBlock& dest);

// Reads a blob whole or not at all. Returns an invalid tree when the blob is too short, lacks
// the magic or has a non-positive length, or when its text (up to the stored length, the blob's
// end or the first zero byte) is not one well-formed XML document that expat reads as UTF-8:
// malformed markup or UTF-8 (overlong forms, surrogates), references to U+0000 or past 0x3fffff,
// undeclared entities, duplicated attributes, a second root or anything else after the root,
// an unclosed element. Also refused are a document type declaration, text or CDATA in an
// element, a text far larger than any saved state or with far more elements or attributes,
// nesting deeper than 32 levels, and a root tag other than stateType (letter case aside). A
// byte-order mark, an XML declaration, comments and processing instructions are read past.
// In attribute values, references to C0 controls, surrogates, U+FFFE/U+FFFF and code points
// past U+10FFFF up to 0x3fffff, which JUCE's writer writes for strings holding them (as its
// loose UTF-8 decoding reads their bytes), read back as the bytes JUCE's own XML parser made
// of them, and references to 0x400080..0x4000ff as the raw bytes writeStateBlob wrote them for:
// a saved string reads back byte for byte unless JUCE's writer already changed it (bytes
// juce::String does not hold safely, such as a byte it reads as zero). The tree holds the
// root's attributes as string properties in document order and its elements as children, as
// juce::ValueTree::fromXml makes them, and always has exactly the type stateType, so a tag
// matched without regard to case never reaches later saves.
juce::ValueTree readStateBlob (const void* data, int sizeInBytes, const juce::Identifier& stateType);

// True when every state the plug-in can save after restoring this sanitised tree (see
// sanitiseParameterValues) is one readStateBlob takes, within all of statexml's limits (bytes,
// elements, attributes, nesting), whatever paths (of at most longestPathBytes), parameter values
// and number properties it then holds. The tree is written as writeStateBlob writes it, but with
// both paths empty, the number properties 0 and the value of every child naming one of ids
// empty, and read by the state reader with its byte limit less the most text those can take
// (longestPathText for each path, longestNumberText for each number). A save writes the same
// elements and attributes, nested alike: the five properties on the root, a value on every
// child naming one of ids and no further child, as sanitiseParameterValues has added a "PARAM"
// child for each parameter the tree lacked. Those saves, whatever their paths and numbers, get
// the same answer again; a state the plug-in writes (a few kilobytes, 92 elements, 187
// attributes and its paths) is far within.
bool savesWithinReaderLimit (const juce::ValueTree& state, const juce::StringArray& ids);

// Reads the properties of a restored tree, with defaults for missing ones: program clamped to
// 0..numPrograms-1, a non-finite scale replaced by 0.8, and the editor's minimum size (scale
// 410/1100 with height 260) replaced by the default size. Numbers are read with
// statexml::readNumber: as juce::String reads them, but with an exponent of any length.
StateProperties readStateProperties (const juce::ValueTree& state, int numPrograms);

// Makes every parameter value of a restored tree one the parameter can hold, so that the tree
// says exactly what the parameters are set to. legalValue (id, value) maps a saved plain value
// to the parameter's own (in range, on its steps) and a non-finite one to its default. A
// "PARAM" child whose value is missing is given the default too, and so is a parameter the
// tree does not name (a child is added), so nothing of the previous project survives a
// restore. ids lists the parameters; children naming others are left alone. A child of another
// type naming a parameter is given a legal value too: the parameter state reads the last child
// naming a parameter, whatever its type. Saved values are read with statexml::readNumber.
void sanitiseParameterValues (juce::ValueTree& state, const juce::StringArray& ids,
                              const std::function<double (const juce::String& id, double value)>& legalValue);

} // namespace kelm
