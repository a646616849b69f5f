/*
 * Checks the eight factory programs. It covers their names, and that choosing one sets each listed
 * parameter and returns every other one to its default. It also checks that the engine tests' own
 * program records match what readParams gives, that out-of-range indices change nothing, and that
 * a program turns a loaded response's switch back on. scramble moves every parameter first, so a
 * program passes only by setting each value itself.
 */
#include "../engine/FactoryProgramParams.h"
#include "FactoryPresets.h"
#include "ParamsRecordFields.h"
#include "PluginProcessor.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// The plain value the parameter holds.
float plain (juce::RangedAudioParameter& p)
{
    // getValue is normalised, and the range turns it back into the plain value.
    return p.convertFrom0to1 (p.getValue());
}

// Moves every parameter away from its default, so that a program must set each one.
void scramble (KelmMarquettProcessor& proc)
{
    // A default below 0.5 goes to 0.9 and any other to 0.1, so each value lands on the other side
    // of its default; e.g. a toggle that defaults on is turned off.
    for (auto* p : proc.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 0.9f : 0.1f);
}

} // namespace

TEST (FactoryPrograms, NamesAndCount)
{
    KelmMarquettProcessor proc;
    const char* names[] = { "Clean (default)", "Kelm clean", "Edge of breakup", "Classic crunch",
                            "Wide rhythm wall", "Singing lead", "Late night (7 W / triode)", "Dark ribbons" };

    ASSERT_EQ (proc.getNumPrograms(), 8);

    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (proc.getProgramName (i), names[i]);

    // Indices outside 0 to 7 give an empty name.
    EXPECT_EQ (proc.getProgramName (-1), "");
    EXPECT_EQ (proc.getProgramName (8), "");
}

TEST (FactoryPrograms, EachProgramSetsItsListAndDefaultsElsewhere)
{
    KelmMarquettProcessor proc;
    const auto& presets = kelm::factoryPresets();
    ASSERT_EQ (presets.size(), 8u);

    for (int index = 7; index >= 0; --index)
    {
        SCOPED_TRACE (presets[(size_t) index].name);
        scramble (proc);
        proc.setCurrentProgram (index);
        EXPECT_EQ (proc.getCurrentProgram(), index);

        std::map<juce::String, float> listed;
        for (const auto& [id, value] : presets[(size_t) index].values)
        {
            ASSERT_NE (proc.apvts.getParameter (id), nullptr) << id;
            listed[id] = value;
        }

        for (auto* base : proc.getParameters())
        {
            auto& p = *dynamic_cast<juce::RangedAudioParameter*> (base);
            const auto it = listed.find (p.paramID);
            // A listed value is sent through the range both ways, so it is snapped and clamped the
            // way the parameter stores it; unlisted parameters must be back at their default.
            const float expected = it != listed.end() ? p.convertFrom0to1 (p.convertTo0to1 (it->second))
                                                      : p.convertFrom0to1 (p.getDefaultValue());
            EXPECT_FLOAT_EQ (plain (p), expected) << p.paramID;
        }
    }

    // Program 7 read back by value, as the editor and engine see it.
    scramble (proc);
    proc.setCurrentProgram (7);
    // Raw values are plain, so the 1.0 for mtChannel is the second choice entry.
    const auto raw = [&proc] (const char* id) { return proc.apvts.getRawParameterValue (id)->load(); };
    EXPECT_EQ (raw ("hdLevel"), 5.0f);
    EXPECT_EQ (raw ("mtChannel"), 1.0f);
    EXPECT_EQ (raw ("hdMic"), 1.0f);
    EXPECT_NEAR (raw ("hdMicPos"), 0.2f, 1e-6f);
    EXPECT_EQ (raw ("linkAmps"), 0.0f);
    EXPECT_EQ (raw ("matchLevels"), 1.0f);
}

// The engine tests, which cannot link the processor, keep the programs as engine records of
// their own: each must be the record that choosing the program really gives the engine.
TEST (FactoryPrograms, EngineTestRecordsMatchThePrograms)
{
    KelmMarquettProcessor proc;

    for (int index = 0; index < proc.getNumPrograms(); ++index)
    {
        SCOPED_TRACE (proc.getProgramName (index));
        scramble (proc);
        proc.setCurrentProgram (index);
        kelm::paramstest::expectSameRecord (proc.readParams(), kelm::enginetest::factoryProgram (index));
    }
}

TEST (FactoryPrograms, OutOfRangeIndexChangesNothing)
{
    KelmMarquettProcessor proc;
    proc.setCurrentProgram (3);
    // Normalised 0.25 on the 0 to 10 drive knob is 2.5; this value must survive each ignored
    // index, and the current program must stay 3.
    proc.apvts.getParameter ("hdDrive")->setValueNotifyingHost (0.25f);

    for (int index : { 8, -1, 1000 })
    {
        proc.setCurrentProgram (index);
        EXPECT_EQ (proc.getCurrentProgram(), 3);
        EXPECT_FLOAT_EQ (proc.apvts.getRawParameterValue ("hdDrive")->load(), 2.5f);
    }
}

TEST (FactoryPrograms, ProgramSwitchesALoadedImpulseResponseBackOn)
{
    kelm::testfiles::TempFolder tmp;
    const auto file = tmp["cab.wav"];
    ASSERT_TRUE (kelm::testfiles::writeAudio (file, 48000.0, 1, 4800));

    KelmMarquettProcessor proc;
    juce::String error;
    ASSERT_TRUE (proc.loadImpulse (0, file, error)) << error;
    // Side 0 is the HD15. Its switch is turned off after the load, and program 2 must turn it on
    // again while keeping the loaded response and its path.
    proc.apvts.getParameter ("hdIr")->setValueNotifyingHost (0.0f);

    proc.setCurrentProgram (2);
    EXPECT_EQ (proc.apvts.getRawParameterValue ("hdIr")->load(), 1.0f);
    EXPECT_TRUE (proc.irLoaded[0].load());
    EXPECT_EQ (proc.getIrPath (0), file.getFullPathName());
    EXPECT_TRUE (proc.readParams().hdIr);
}
