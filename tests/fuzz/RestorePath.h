#pragma once

// The plug-in's restore of a saved state up to where it is taken or refused, as
// KelmMarquettProcessor::setStateInformation does it, for the restore fuzz target and its seeds
// (the fuzz build has no audio-processor module): the blob read, the parameter values made legal
// with the plug-in's parameter ids, and the check of what later saves may grow to. The processor
// tests check the ids, their ranges, the state type and the programs against the plug-in's own.

#include "StateBlob.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <cmath>

namespace kelm::fuzz
{

// The parameter state's type, the saved state's root tag.
inline const juce::Identifier stateType { "KelmMarquett" };

inline constexpr int numPrograms = 8;

// The plug-in's parameter ids, in its layout's order.
inline const juce::StringArray& parameterIds()
{
    static const juce::StringArray ids {
        "inputGain", "gate", "outputGain", "width", "hdOn", "hdDrive", "hdBass", "hdMid", "hdTreble", "hdPresence",
        "hdLevel", "hdTriode", "hdCab", "hdMic", "hdMicPos", "hdMix", "hdMix57", "hdMixRibbon", "hdMix103", "mtOn",
        "mtChannel", "mtCleanVol", "mtCleanTreble", "mtCleanMid", "mtCleanBass", "mtBoost", "mtGain", "mtMaster",
        "mtLeadTreble", "mtLeadMid", "mtLeadBass", "mtOverdrive", "mtPresence", "mtHalf", "mtCab", "mtMic", "mtMicPos",
        "mtMix", "mtMix57", "mtMixRibbon", "mtMix103", "riotOn", "riotDist", "riotLevel", "riotTone", "riotVoice", "ydOn",
        "ydChannel", "ydAGain", "ydATone", "ydALevel", "ydBGain", "ydBTone", "ydBLevel", "vizuvOn", "vizuvBoost",
        "vizuvTone", "tremOn", "tremRate", "tremDepth", "tlOn", "tlTime", "tlRepeats", "tlMix", "tlFilter", "tlMod",
        "tlPing", "bsOn", "bsDecay", "bsPre", "bsMix", "bsTone", "bsType", "hdIr", "mtIr", "hdPhase", "mtPhase",
        "linkAmps", "tlSync", "tlDiv", "tremSync", "tremDiv", "bothGain", "bothBass", "bothMid", "bothTreble",
        "bothPresence", "bothMaster", "matchLevels", "hdCabSize", "mtCabSize",
    };
    return ids;
}

// A value a parameter holds, as the restore makes saved ones: a non-finite value as a default,
// any other within the widest range the parameters have, as a float.
inline double legalValue (const juce::String&, double value)
{
    if (! std::isfinite (value))
        return 0.0;

    return static_cast<double> (static_cast<float> (std::clamp (value, -90.0, 1500.0)));
}

// The tree a restore applies for the blob, or an invalid one where it refuses the state.
inline juce::ValueTree restoredState (const juce::MemoryBlock& blob)
{
    auto state = readStateBlob (blob.getData(), static_cast<int> (blob.getSize()), stateType);

    if (! state.isValid())
        return {};

    sanitiseParameterValues (state, parameterIds(), legalValue);
    return savesWithinReaderLimit (state, parameterIds()) ? state : juce::ValueTree();
}

} // namespace kelm::fuzz
