#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// The editor's display face, family "Sade": an installed copy is preferred, else the copy
// embedded in the plug-in. Fonts made from the embedded typeface must never be restyled
// (setBold, boldened, withStyle): a style change makes JUCE look the family up by name,
// which fails for a typeface made from memory, and the text turns invisible.
namespace ui
{
// The family the search picks from a list of installed family names: the first name equal
// to "Sade" ignoring case, else the first beginning with "Sade " ignoring case, else empty.
juce::String findSadeFamily (const juce::StringArray& familyNames);

// Family name of an installed Sade face, or empty. Searched once per process.
juce::String sadeFamily();

// Typeface made from the first embedded font file, or null. Made once per process.
juce::Typeface::Ptr sadeEmbedded();

// The Sade font at `height`: the installed family (bold as asked), else the embedded face
// at its own style; empty when neither exists.
std::optional<juce::Font> sadeFont (float height, bool bold);

// For tests: while an instance lives, sadeFont sees `family` as the installed family and
// `embedded` as the embedded face instead of what the process found. Message thread only.
class ScopedSadeSource
{
public:
    ScopedSadeSource (const juce::String& family, juce::Typeface::Ptr embedded);
    ~ScopedSadeSource();

    ScopedSadeSource (const ScopedSadeSource&) = delete;
    ScopedSadeSource& operator= (const ScopedSadeSource&) = delete;

private:
    juce::String family;
    juce::Typeface::Ptr embedded;
    const ScopedSadeSource* previous;

    friend std::optional<juce::Font> sadeFont (float, bool);
};
} // namespace ui
