#pragma once

#include "Params.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <functional>

// The parameter record field by field, for comparing records in tests.
namespace kelm::paramstest
{

// Every field of the record, read as a double, by the parameter identifier it comes from.
struct Field
{
    const char* id;
    std::function<double (const kelm::Params&)> get;
};

#define F(name) Field { #name, [] (const kelm::Params& p) { return static_cast<double> (p.name); } }

inline const Field kFields[] = {
    F (inputGain), F (gate), F (outputGain), F (width), F (hdOn), F (hdDrive), F (hdBass),
    F (hdMid), F (hdTreble), F (hdPresence), F (hdLevel), F (hdTriode), F (hdCab), F (hdMic),
    F (hdMicPos), F (hdMix), F (hdMix57), F (hdMixRibbon), F (hdMix103), F (mtOn), F (mtChannel),
    F (mtCleanVol), F (mtCleanTreble), F (mtCleanMid), F (mtCleanBass), F (mtBoost), F (mtGain),
    F (mtMaster), F (mtLeadTreble), F (mtLeadMid), F (mtLeadBass), F (mtOverdrive),
    F (mtPresence), F (mtHalf), F (hdIr), F (mtIr), F (hdPhase), F (mtPhase), F (mtCab), F (mtMic),
    F (mtMicPos), F (mtMix), F (mtMix57), F (mtMixRibbon), F (mtMix103), F (riotOn),
    F (riotDist), F (riotLevel), F (riotTone), F (riotVoice), F (ydOn), F (ydChannel),
    F (ydAGain), F (ydATone), F (ydALevel), F (ydBGain), F (ydBTone), F (ydBLevel), F (vizuvOn),
    F (vizuvBoost), F (vizuvTone), F (tremOn), F (tremRate), F (tremDepth), F (tlOn), F (tlTime),
    F (tlRepeats), F (tlMix), F (tlFilter), F (tlMod), F (tlPing), F (bsOn), F (bsDecay),
    F (bsPre), F (bsMix), F (bsTone), F (bsType), F (tlSync), F (tlDiv), F (tremSync),
    F (tremDiv), F (bpm), F (ppq), F (isPlaying), F (bothGain), F (bothBass), F (bothMid),
    F (bothTreble), F (bothPresence), F (bothMaster), F (matchLevels), F (hdCabSize),
    F (mtCabSize),
};

#undef F

// Parameters hold floats snapped to their step: a record default such as 0.35 arrives a few
// float steps away from the double.
inline void expectSameRecord (const kelm::Params& actual, const kelm::Params& expected, const char* except = "")
{
    for (const auto& f : kFields)
        if (juce::String (f.id) != except)
            EXPECT_FLOAT_EQ (static_cast<float> (f.get (actual)), static_cast<float> (f.get (expected)))
                << "field " << f.id;
}

inline double field (const kelm::Params& p, const juce::String& id)
{
    for (const auto& f : kFields)
        if (id == f.id)
            return f.get (p);
    ADD_FAILURE() << "no field " << id;
    return 0.0;
}

} // namespace kelm::paramstest
