#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <ostream>

// Loads the built plug-in bundles through JUCE's own VST3 and LV2 hosting, as a DAW would.
namespace kelm::host
{

enum class Build { mono, stereo };
enum class Format { vst3, lv2 };

struct Target
{
    Build build;
    Format format;
};

// All four bundles of the build tree, for parameterised tests.
const Target kAllTargets[] = {
    { Build::mono, Format::vst3 }, { Build::mono, Format::lv2 },
    { Build::stereo, Format::vst3 }, { Build::stereo, Format::lv2 },
};

juce::String describe (const Target& target);
std::ostream& operator<< (std::ostream& os, const Target& target);

// The plug-in name a host shows for the build.
juce::String pluginName (Build build);

// The LV2 plug-in URI of the build.
juce::String lv2Uri (Build build);

// Full path of the bundle in the build tree.
juce::File bundle (const Target& target);

// Creates an instance of the bundle's plug-in, or null with the reason in error.
std::unique_ptr<juce::AudioPluginInstance> load (const Target& target, double sampleRate,
                                                 int blockSize, juce::String& error);

// Gives the instance a stereo input and output, prepares it and lets pending host
// notifications (latency) arrive.
void prepareStereo (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);

// Runs the message loop for a while: VST3 hosts learn of latency changes asynchronously.
void pumpMessages (int milliseconds);

// The instance's parameter with the given display name, or null.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name);

// Drops the format objects; call before JUCE shuts down.
void releaseFormats();

} // namespace kelm::host

namespace kelm::host
{

// The XML inside the plug-in's own state blob ("VC2!", length, XML, zero byte), or an empty
// string if the data holds none.
juce::String pluginStateXml (const void* data, size_t size);

} // namespace kelm::host
