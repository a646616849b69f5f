#include "BuildVariant.h"
#include "PluginProcessor.h"

#ifndef KELM_TRUE_STEREO
 #error "KELM_TRUE_STEREO must be defined to 0 (Kelm Marquett) or 1 (Kelm Marquett Stereo)"
#endif

namespace kelm
{
const bool kTrueStereoBuild = (KELM_TRUE_STEREO != 0);
} // namespace kelm

// The plug-in wrappers' entry point. It lives here so that linking a deliverable pulls in the
// build flag together with the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KelmMarquettProcessor();
}
