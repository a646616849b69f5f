#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{

// Every field of the record, read as a double, by the parameter identifier it comes from.
struct Field
{
    const char* id;
    std::function<double (const kelm::Params&)> get;
};

#define F(name) Field { #name, [] (const kelm::Params& p) { return static_cast<double> (p.name); } }

const Field kFields[] = {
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
void expectSameRecord (const kelm::Params& actual, const kelm::Params& expected, const char* except = "")
{
    for (const auto& f : kFields)
        if (juce::String (f.id) != except)
            EXPECT_FLOAT_EQ (static_cast<float> (f.get (actual)), static_cast<float> (f.get (expected)))
                << "field " << f.id;
}

double field (const kelm::Params& p, const juce::String& id)
{
    for (const auto& f : kFields)
        if (id == f.id)
            return f.get (p);
    ADD_FAILURE() << "no field " << id;
    return 0.0;
}

class ReadParamsTest : public testing::Test
{
protected:
    KelmMarquettProcessor processor;

    void setPlain (const juce::String& id, float plain)
    {
        auto* p = processor.apvts.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
};

TEST_F (ReadParamsTest, FreshProcessorGivesTheRecordDefaultsWithImpulseResponsesOff)
{
    const auto p = processor.readParams();
    expectSameRecord (p, kelm::Params {});
    EXPECT_FALSE (p.hdIr);
    EXPECT_FALSE (p.mtIr);
}

// Moves one parameter at a time away from its default and checks that exactly the field of
// the same name follows, converted by its type.
TEST_F (ReadParamsTest, EachParameterReachesOnlyItsOwnField)
{
    const kelm::Params defaults;
    for (auto* base : processor.getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (base);
        ASSERT_NE (p, nullptr);
        const auto id = p->getParameterID();
        if (id == "linkAmps" || id == "hdIr" || id == "mtIr")
            continue;
        SCOPED_TRACE (id.toStdString());

        const float old = p->getValue();
        const float moved = p->getNormalisableRange().snapToLegalValue (
            p->convertFrom0to1 (old > 0.5f ? 0.1f : 0.9f));
        p->setValueNotifyingHost (p->convertTo0to1 (moved));

        const auto record = processor.readParams();
        EXPECT_NEAR (field (record, id), static_cast<double> (moved), 1e-4 * (1.0 + std::abs (moved)));
        EXPECT_NE (field (record, id), field (defaults, id));
        expectSameRecord (record, defaults, id.toRawUTF8());

        p->setValueNotifyingHost (old);
    }
}

TEST_F (ReadParamsTest, SwitchesAndChoicesAreConvertedByType)
{
    setPlain ("tlDiv", 13.0f);
    setPlain ("riotOn", 1.0f);
    setPlain ("hdCabSize", 2.0f);
    const auto p = processor.readParams();
    EXPECT_EQ (p.tlDiv, 13);
    EXPECT_TRUE (p.riotOn);
    EXPECT_EQ (p.hdCabSize, 2);
}

TEST_F (ReadParamsTest, LinkAmpsNeverReachesTheRecord)
{
    const auto before = processor.readParams();
    setPlain ("linkAmps", 1.0f);
    ASSERT_GT (processor.apvts.getRawParameterValue ("linkAmps")->load(), 0.5f);
    expectSameRecord (processor.readParams(), before);
}

TEST_F (ReadParamsTest, ImpulseResponseFlagsNeedTheSwitchAndALoadedResponse)
{
    processor.irLoaded[1] = true;
    auto p = processor.readParams();
    EXPECT_TRUE (p.mtIr);
    EXPECT_FALSE (p.hdIr);

    setPlain ("mtIr", 0.0f);
    p = processor.readParams();
    EXPECT_FALSE (p.mtIr);

    processor.irLoaded[0] = true;
    EXPECT_TRUE (processor.readParams().hdIr);
}

} // namespace
