// Fuzz target: the input as the XML text of a saved state, through the plug-in's restore
// (RestorePath.h): read, parameter values made legal, and the check of what later saves may grow
// to. Where the state is taken, two saves of it must be taken again: the save right after the
// restore, and the largest the check allows for, with the tree as the parameter state then holds
// it, every number at its longest text and both paths as long as the system opens in the byte
// written longest. A save that is not taken stops the run.

#include "RestorePath.h"
#include "StateBlob.h"
#include "StateXml.h"
#include "../processor/StateBlobBytes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>

namespace
{

using namespace kelm;

// The length of the text a save writes for a path of these bytes.
std::size_t pathTextLength (const std::string& bytes)
{
    const auto kept = statexml::byteKeepingAttributeText (bytes);
    return kept.has_value() ? kept->size() : statexml::juceAttributeText (bytes).size();
}

// The properties and parameter value of the largest save: the longest path a response is loaded
// from ('/' and longestPathBytes - 1 more bytes, of the byte whose text is longest there), the
// ints, the float and the double whose texts are longest.
struct Largest
{
    StateProperties properties;
    double value = 0.0;
};

const Largest& largest()
{
    static const Largest l = [] {
        Largest result;
        std::string path;

        for (int b = 1; b < 256; ++b)
        {
            const auto candidate = "/" + std::string (longestPathBytes - 1, static_cast<char> (b));

            if (path.empty() || pathTextLength (candidate) > pathTextLength (path))
                path = candidate;
        }

        const auto textLength = [] (const juce::var& v) { return v.toString().getNumBytesAsUTF8(); };
        float scale = 0.0f;

        for (const auto f : { -1.2345678e-5f, -9.8765432e-5f, -1.1754944e-38f, -3.4028235e38f, -1.4e-45f })
            if (textLength (static_cast<double> (f)) > textLength (static_cast<double> (scale)))
                scale = f;

        for (const auto d : { -1.2345678901234567e-300, -1.2345678901234567e-5, -0.000012345678901234567, -1.7976931348623157e308 })
            if (textLength (d) > textLength (result.value))
                result.value = d;

        result.properties.program = INT_MIN;
        result.properties.uiScale = scale;
        result.properties.uiHeight = INT_MIN;
        result.properties.irPath[0] = result.properties.irPath[1] = test::stringOfBytes (path);
        return result;
    }();

    return l;
}

// The tree as the parameter state holds it once the restore has replaced its state: each
// parameter bound to the last child naming it, whatever its type, and a "PARAM" child added for
// one no child names (as juce::AudioProcessorValueTreeState does). Every child naming a parameter
// gets the value given.
juce::ValueTree parameterStateWith (juce::ValueTree state, double value)
{
    const auto& ids = fuzz::parameterIds();
    std::map<juce::String, bool> named;

    for (const auto& child : state)
    {
        const auto id = child.getProperty (stateIds::id).toString();

        if (ids.contains (id))
            named[id] = true;
    }

    for (const auto& id : ids)
    {
        if (named.count (id) == 0)
        {
            juce::ValueTree child (stateIds::param);
            child.setProperty (stateIds::id, id, nullptr);
            state.appendChild (child, nullptr);
        }
    }

    for (auto child : state)
        if (ids.contains (child.getProperty (stateIds::id).toString()))
            child.setProperty (stateIds::value, value, nullptr);

    return state;
}

void mustBeTaken (const juce::ValueTree& tree, const StateProperties& properties)
{
    juce::MemoryBlock blob;
    writeStateBlob (tree, properties, blob);

    if (! readStateBlob (blob.getData(), static_cast<int> (blob.getSize()), fuzz::stateType).isValid())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto state = fuzz::restoredState (test::blobAroundText (std::string (reinterpret_cast<const char*> (data), size)));

    if (! state.isValid())
        return 0;

    // Right after the restore: the state's own properties, a path the restore would drop (not
    // absolute, or longer than any the system opens) dropped.
    auto properties = readStateProperties (state, fuzz::numPrograms);

    for (auto& path : properties.irPath)
        if (! (path.startsWithChar ('/') || path.startsWithChar ('~')) || std::strlen (path.toRawUTF8()) > longestPathBytes)
            path = {};

    mustBeTaken (state, properties);

    // The largest save the check allows for.
    mustBeTaken (parameterStateWith (state.createCopy(), largest().value), largest().properties);
    return 0;
}
