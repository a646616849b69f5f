/*
 * Checks readParams, which builds the engine's Params record from the parameter state. A fresh
 * processor gives the Params defaults, and each parameter reaches only its own field. Switches and
 * choices arrive as bool and int, and linkAmps never shows. The response flags need both the
 * switch and a loaded response.
 */
#include "ParamsRecordFields.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelm::paramstest;

namespace
{

class ReadParamsTest : public testing::Test
{
protected:
    KelmMarquettProcessor processor;

    void setPlain (const juce::String& id, float plain)
    {
        auto* p = processor.apvts.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        // The plain value is normalised first, since setValueNotifyingHost takes a value from 0 to
        // 1.
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
};

TEST_F (ReadParamsTest, FreshProcessorGivesTheRecordDefaultsWithImpulseResponsesOff)
{
    const auto p = processor.readParams();
    expectSameRecord (p, kelm::Params {});
    // Both switches default on, yet no response is loaded, so both flags stay false.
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
        // These are skipped: linkAmps has no field, and the response flags also depend on a loaded
        // response.
        if (id == "linkAmps" || id == "hdIr" || id == "mtIr")
            continue;
        SCOPED_TRACE (id.toStdString());

        const float old = p->getValue();
        // Snapping makes the plain value one the parameter holds exactly; e.g. hdDrive at
        // normalised 0.3 moves to 0.9, which is plain 9.0.
        const float moved = p->getNormalisableRange().snapToLegalValue (
            p->convertFrom0to1 (old > 0.5f ? 0.1f : 0.9f));
        p->setValueNotifyingHost (p->convertTo0to1 (moved));

        const auto record = processor.readParams();
        EXPECT_NEAR (field (record, id), static_cast<double> (moved), 1e-4 * (1.0 + std::abs (moved)));
        EXPECT_NE (field (record, id), field (defaults, id));
        expectSameRecord (record, defaults, id.toRawUTF8());

        // Putting the old value back keeps every other field at its default for the next
        // parameter.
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
    // Only the MT15 side counts as loaded, so only mtIr is true while both switches are at their
    // default.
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
