// Writes the restore fuzz target's seeds into a folder: a save of the plug-in's parameters, and
// states at the edge of what a restore takes, each the largest of its kind the restore takes and
// the same with one character, element, attribute or level more. The edges are found with the
// restore itself (RestorePath.h) at test time, so they follow any change of the reader's limits
// or of the check; where the check lets through a state whose largest save is refused, the seed
// at its edge is such a state.
//   kelm_fuzz_restore_seeds <folder>

#include "RestorePath.h"
#include "StateBlob.h"
#include "StateXml.h"
#include "../processor/StateBlobBytes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace
{

using namespace kelm;

std::string repeated (const std::string& s, std::size_t n)
{
    std::string out;
    out.reserve (s.size() * n);

    for (std::size_t i = 0; i < n; ++i)
        out += s;

    return out;
}

bool taken (const std::string& text)
{
    return fuzz::restoredState (test::blobAroundText (text)).isValid();
}

// The text of a save of every parameter at value with these paths.
std::string saveText (double value, const std::string& hdPath, const std::string& mtPath)
{
    juce::ValueTree tree (fuzz::stateType);

    for (const auto& id : fuzz::parameterIds())
    {
        juce::ValueTree child (stateIds::param);
        child.setProperty (stateIds::id, id, nullptr);
        child.setProperty (stateIds::value, value, nullptr);
        tree.appendChild (child, nullptr);
    }

    StateProperties properties;
    properties.irPath[0] = test::stringOfBytes (hdPath);
    properties.irPath[1] = test::stringOfBytes (mtPath);
    juce::MemoryBlock blob;
    writeStateBlob (tree, properties, blob);
    return std::string (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
}

// Inserts extra before the end of the root's start tag or before its end tag.
std::string withInRoot (std::string save, const std::string& attributes, const std::string& children)
{
    save.insert (save.rfind ("</"), children);
    save.insert (save.find ('>', save.find ("<" + fuzz::stateType.toString().toStdString())), attributes);
    return save;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }

    const std::filesystem::path folder (argv[1]);
    std::error_code error;
    std::filesystem::create_directories (folder, error);

    if (error)
    {
        std::fprintf (stderr, "cannot make %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }

    const auto write = [&folder] (const std::string& name, const std::string& text) {
        std::ofstream out (folder / name, std::ios::binary);
        out.write (text.data(), static_cast<std::streamsize> (text.size()));
        return static_cast<bool> (out.flush());
    };

    std::string attributes, othersNamingParams, paramsWithoutValues;

    for (const auto& id : fuzz::parameterIds())
    {
        paramsWithoutValues += "<PARAM id='" + id.toStdString() + "'/>";
        othersNamingParams += "<other id='" + id.toStdString() + "'/>";
    }

    const auto manyAttributes = [] (std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i)
            text += " a" + std::to_string (i) + "=''";
        return text;
    };

    // A Latin-1 path, whose every byte after the '/' is written as a byte reference, as long as
    // the system opens.
    const auto latin1Path = "/" + std::string (longestPathBytes - 1, '\xa9');
    const auto save = saveText (0.5, "/home/g/IRs/cab one.wav", "~/IRs/caf\xe9.wav");
    const auto worstPathsSave = saveText (-1.2345678e-5, latin1Path, latin1Path);
    const statexml::Limits limits;

    // The kinds of state, each of n more characters, elements, attributes or levels, and an n
    // surely refused.
    const std::vector<std::tuple<const char*, std::function<std::string (std::size_t)>, std::size_t>> kinds {
        { "bytes-root-attribute", [&] (std::size_t n) { return withInRoot (save, " junk='" + repeated ("&quot;", n) + "'", ""); },
          limits.maxBytes / 6 + 1 },
        { "bytes-child-beside-longest-paths",
          [&] (std::size_t n) { return withInRoot (worstPathsSave, "", "<junk note='" + repeated ("\xf4\x8f\xbf\xbd", n) + "'/>"); },
          limits.maxBytes / 4 + 1 },
        { "elements-no-param", [] (std::size_t n) { return "<KelmMarquett>" + repeated ("<j/>", n) + "</KelmMarquett>"; },
          static_cast<std::size_t> (limits.maxElements) + 1 },
        { "elements-others-naming-params",
          [&] (std::size_t n) {
              return "<KelmMarquett>" + othersNamingParams + repeated ("<PARAM id='unknown'/>", n) + "</KelmMarquett>";
          },
          static_cast<std::size_t> (limits.maxElements) + 1 },
        { "attributes-root-params-without-values",
          [&] (std::size_t n) { return "<KelmMarquett" + manyAttributes (n) + ">" + paramsWithoutValues + "</KelmMarquett>"; },
          static_cast<std::size_t> (limits.maxAttributes) + 1 },
        { "attributes-child-others-naming-params",
          [&] (std::size_t n) { return "<KelmMarquett>" + othersNamingParams + "<j" + manyAttributes (n) + "/></KelmMarquett>"; },
          static_cast<std::size_t> (limits.maxAttributes) + 1 },
        { "levels", [] (std::size_t n) { return "<KelmMarquett>" + repeated ("<a>", n) + repeated ("</a>", n) + "</KelmMarquett>"; },
          static_cast<std::size_t> (limits.maxDepth) + 1 },
    };

    bool written = write ("save.xml", save) && write ("longest-paths.xml", worstPathsSave);

    for (const auto& [name, stateOf, refusedBound] : kinds)
    {
        std::size_t largest = 0, refused = refusedBound;

        if (! taken (stateOf (largest)) || taken (stateOf (refused)))
        {
            std::fprintf (stderr, "%s: no edge between 0 and %zu\n", name, refused);
            return 1;
        }

        while (refused - largest > 1)
        {
            const auto n = (largest + refused) / 2;
            (taken (stateOf (n)) ? largest : refused) = n;
        }

        written = written && write (std::string (name) + "-largest-taken.xml", stateOf (largest))
               && write (std::string (name) + "-one-more.xml", stateOf (largest + 1));
    }

    if (! written)
    {
        std::fprintf (stderr, "cannot write the seeds into %s\n", argv[1]);
        return 1;
    }

    return 0;
}
