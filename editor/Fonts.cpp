/*
 * Resolves the Sade font. The installed family is searched for once and the embedded typeface is
 * built once; sadeFont prefers the installed family and falls back to the embedded face. While a
 * ScopedSadeSource lives, it replaces both lookups.
 */
#include "Fonts.h"

#include "BinaryData.h"

namespace ui
{
namespace
{
// Points to the innermost live ScopedSadeSource, or is null. Each instance links to the one it
// hid, so instances must end in reverse order.
const ScopedSadeSource* sourceOverride = nullptr;
}

juce::String findSadeFamily (const juce::StringArray& familyNames)
{
    // An exact match wins over a prefix match wherever it is listed; for example, {"Sade Rounded",
    // "sade"} gives "sade".
    for (const auto& name : familyNames)
        if (name.equalsIgnoreCase ("Sade"))
            return name;

    for (const auto& name : familyNames)
        if (name.substring (0, 5).equalsIgnoreCase ("Sade "))
            return name;

    return {};
}

juce::String sadeFamily()
{
    static const juce::String name = findSadeFamily (juce::Font::findAllTypefaceNames());
    return name;
}

juce::Typeface::Ptr sadeEmbedded()
{
    static const juce::Typeface::Ptr tf = []() -> juce::Typeface::Ptr
    {
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            const auto* resource = BinaryData::namedResourceList[i];
            const juce::String file (BinaryData::getNamedResourceOriginalFilename (resource));

            // The first resource ending in .ttf or .otf that has data is used; every other
            // resource is skipped.
            if (! (file.endsWithIgnoreCase (".ttf") || file.endsWithIgnoreCase (".otf")))
                continue;

            int size = 0;
            if (const auto* data = BinaryData::getNamedResource (resource, size); data != nullptr && size > 0)
                return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        }
        return nullptr;
    }();
    return tf;
}

ScopedSadeSource::ScopedSadeSource (const juce::String& familyToUse, juce::Typeface::Ptr embeddedToUse)
    : family (familyToUse), embedded (std::move (embeddedToUse)), previous (sourceOverride)
{
    sourceOverride = this;
}

ScopedSadeSource::~ScopedSadeSource()
{
    sourceOverride = previous;
}

std::optional<juce::Font> sadeFont (float height, bool bold)
{
    const auto* source = sourceOverride;
    // An override replaces both sources, so an override with an empty family and a null typeface
    // yields no font, even when the process found one.
    const auto name = source != nullptr ? source->family : sadeFamily();

    if (name.isNotEmpty())
        return juce::Font (name, height, bold ? juce::Font::bold : juce::Font::plain);

    // Only made when no installed family was found. Bold cannot be added to it (see header).
    const auto tf = source != nullptr ? source->embedded : sadeEmbedded();
    if (tf != nullptr)
        return juce::Font (tf).withHeight (height);

    return std::nullopt;
}
} // namespace ui
