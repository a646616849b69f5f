/*
 * Finds and creates the built plug-in bundles through JUCE's VST3 and LV2 formats. load asks
 * describePlugin for the bundle's single plug-in type, then has the same format object create the
 * instance; each format object is made on first use and kept until releaseFormats. prepareStereo
 * sets a stereo layout, rate and block size before preparing, then runs the message loop.
 * pluginStateXml takes the XML out of a state blob.
 */
#include "HostHarness.h"

namespace kelm::host
{

juce::String describe (const Target& target)
{
    // Gives the test name suffix, for example "stereo_lv2" for a stereo LV2 target.
    return juce::String (target.build == Build::mono ? "mono" : "stereo")
         + (target.format == Format::vst3 ? "_vst3" : "_lv2");
}

std::ostream& operator<< (std::ostream& os, const Target& target)
{
    return os << describe (target);
}

juce::String pluginName (Build build)
{
    return build == Build::mono ? "Kelm Marquett" : "Kelm Marquett Stereo";
}

juce::String lv2Uri (Build build)
{
    return build == Build::mono ? "https://kelm-audio.org/plugins/marquett"
                                : "https://kelm-audio.org/plugins/marquett-stereo";
}

juce::File bundle (const Target& target)
{
    if (target.format == Format::vst3)
        return juce::File (target.build == Build::mono ? KELM_VST3_MONO : KELM_VST3_STEREO);
    return juce::File (target.build == Build::mono ? KELM_LV2_MONO : KELM_LV2_STEREO);
}

namespace
{

// One instance of each format for the whole run: the LV2 format keeps its plug-in world.
std::unique_ptr<juce::VST3PluginFormat> vst3Format;
std::unique_ptr<juce::LV2PluginFormat> lv2Format;

juce::AudioPluginFormat& formatFor (Format format)
{
    if (format == Format::vst3)
    {
        if (vst3Format == nullptr)
            vst3Format = std::make_unique<juce::VST3PluginFormat>();
        return *vst3Format;
    }
    if (lv2Format == nullptr)
        lv2Format = std::make_unique<juce::LV2PluginFormat>();
    return *lv2Format;
}

std::unique_ptr<juce::PluginDescription> describePlugin (const Target& target, juce::String& error)
{
    auto& format = formatFor (target.format);
    const auto file = bundle (target);
    if (! file.exists())
    {
        error = "missing bundle " + file.getFullPathName();
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    if (target.format == Format::vst3)
    {
        // A VST3 bundle is looked up by its path.
        format.findAllTypesForFile (found, file.getFullPathName());
    }
    else
    {
        // LV2 plug-ins are known by URI once the folder holding their bundle is searched.
        static juce::StringArray searched;
        const auto folder = file.getParentDirectory().getFullPathName();
        // The static list means each folder is searched once per run; later LV2 targets in that
        // folder reuse what the format already found.
        if (! searched.contains (folder))
        {
            format.searchPathsForPlugins (juce::FileSearchPath (folder), false, true);
            searched.add (folder);
        }
        // After the search, an LV2 plug-in is found by its URI rather than by the bundle path.
        format.findAllTypesForFile (found, lv2Uri (target.build));
    }

    // Both none and several count as failures, for example "found 0" when the URI is not in the
    // searched folder.
    if (found.size() != 1)
    {
        error = "expected one plug-in in " + file.getFullPathName() + ", found " + juce::String (found.size());
        return nullptr;
    }
    // Copied because the array owns its descriptions and frees them on return.
    return std::make_unique<juce::PluginDescription> (*found[0]);
}

} // namespace

std::unique_ptr<juce::AudioPluginInstance> load (const Target& target, double sampleRate,
                                                 int blockSize, juce::String& error)
{
    const auto description = describePlugin (target, error);
    if (description == nullptr)
        return nullptr;
    // On failure the format fills error and returns null.
    return formatFor (target.format).createInstanceFromDescription (*description, sampleRate, blockSize, error);
}

void releaseFormats()
{
    vst3Format.reset();
    lv2Format.reset();
}

void prepareStereo (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // The layout is set before prepareToPlay so the instance prepares for two channels each way.
    plugin.setBusesLayout (layout);
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);
    pumpMessages (20);
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

} // namespace kelm::host

namespace kelm::host
{

juce::String pluginStateXml (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    // A blob needs at least the 4-byte magic, the 4-byte length and one byte more; the magic is
    // compared as a little-endian number.
    if (size < 9 || juce::ByteOrder::littleEndianInt (bytes) != 0x21324356u)
        return {};
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // Since size is at least 9 here, size - 8 cannot wrap: with size 20, a length of 12 is
    // accepted and 13 is rejected.
    if (length > size - 8)
        return {};
    return juce::String::fromUTF8 (bytes + 8, (int) length);
}

} // namespace kelm::host
