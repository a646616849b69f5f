/*
 * Checks the host-visible parameter list of the processor against the table kExpected, which gives
 * each parameter's identifier, name, kind, range and default in host order. The fixture builds a
 * fresh processor for each test, and its param helper looks parameters up by identifier. The first
 * test compares position, identifier, name and version hint. The second checks the parameter
 * class, range, step, skew, label and default for each kind. The last three check where the time
 * skew puts its midpoint and how offsets and choices are shown as text.
 */
#include "ParameterLayout.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{

// The order matters: the per-kind test indexes its step table by this value, so dB, knob, unit,
// offset and time must keep positions 0 to 4, while toggle and choice never reach that table.
enum class Kind { dB, knob, unit, offset, time, toggle, choice };

// One row of kExpected: lo and hi are the plain range ends and def is the plain default, except
// for choices as noted below.
struct Expected
{
    // Parameter identifier, compared with getParameterID and used to look the parameter up in the
    // state.
    const char* id;
    // Full display name, compared against getName with a length of 100 so no name here is cut.
    const char* name;
    Kind kind;
    float lo, hi, def; // for choices: number of entries and default index
};

// The host-visible parameter list, in host order.
const Expected kExpected[] = {
    { "inputGain", "Input", Kind::dB, -24, 24, 0 },
    { "gate", "Gate Threshold", Kind::dB, -90, -20, -90 },
    { "outputGain", "Output", Kind::dB, -24, 12, 0 },
    { "width", "Stereo Width", Kind::unit, 0, 1, 1 },
    { "hdOn", "HD15 Power", Kind::toggle, 0, 1, 1 },
    { "hdDrive", "HD15 Drive", Kind::knob, 0, 10, 3 },
    { "hdBass", "HD15 Bass", Kind::knob, 0, 10, 5 },
    { "hdMid", "HD15 Middle", Kind::knob, 0, 10, 6 },
    { "hdTreble", "HD15 Treble", Kind::knob, 0, 10, 6 },
    { "hdPresence", "HD15 Presence", Kind::knob, 0, 10, 5 },
    { "hdLevel", "HD15 Level", Kind::knob, 0, 10, 7.5f },
    { "hdTriode", "HD15 Triode", Kind::toggle, 0, 1, 0 },
    { "hdCab", "HD15 Cab", Kind::toggle, 0, 1, 1 },
    { "hdMic", "HD15 Mic", Kind::choice, 0, 4, 0 },
    { "hdMicPos", "HD15 Mic Position", Kind::unit, 0, 1, 0.3f },
    { "hdMix", "HD15 Mix Level", Kind::dB, -60, 6, 0 },
    { "hdMix57", "HD15 SM57 Level", Kind::dB, -60, 6, 0 },
    { "hdMixRibbon", "HD15 Ribbon Level", Kind::dB, -60, 6, 0 },
    { "hdMix103", "HD15 TLM 103 Level", Kind::dB, -60, 6, 0 },
    { "mtOn", "MT15 Power", Kind::toggle, 0, 1, 1 },
    { "mtChannel", "MT15 Channel", Kind::choice, 0, 2, 0 },
    { "mtCleanVol", "MT15 Clean Volume", Kind::knob, 0, 10, 6 },
    { "mtCleanTreble", "MT15 Clean Treble", Kind::knob, 0, 10, 6 },
    { "mtCleanMid", "MT15 Clean Middle", Kind::knob, 0, 10, 5 },
    { "mtCleanBass", "MT15 Clean Bass", Kind::knob, 0, 10, 5 },
    { "mtBoost", "MT15 Clean Boost", Kind::toggle, 0, 1, 0 },
    { "mtGain", "MT15 Lead Gain", Kind::knob, 0, 10, 5 },
    { "mtMaster", "MT15 Lead Master", Kind::knob, 0, 10, 5 },
    { "mtLeadTreble", "MT15 Lead Treble", Kind::knob, 0, 10, 6 },
    { "mtLeadMid", "MT15 Lead Middle", Kind::knob, 0, 10, 5 },
    { "mtLeadBass", "MT15 Lead Bass", Kind::knob, 0, 10, 5 },
    { "mtOverdrive", "MT15 Lead Overdrive", Kind::toggle, 0, 1, 0 },
    { "mtPresence", "MT15 Presence", Kind::knob, 0, 10, 5 },
    { "mtHalf", "MT15 Half Power", Kind::toggle, 0, 1, 0 },
    { "mtCab", "MT15 Cab", Kind::toggle, 0, 1, 1 },
    { "mtMic", "MT15 Mic", Kind::choice, 0, 4, 0 },
    { "mtMicPos", "MT15 Mic Position", Kind::unit, 0, 1, 0.35f },
    { "mtMix", "MT15 Mix Level", Kind::dB, -60, 6, 0 },
    { "mtMix57", "MT15 SM57 Level", Kind::dB, -60, 6, 0 },
    { "mtMixRibbon", "MT15 Ribbon Level", Kind::dB, -60, 6, 0 },
    { "mtMix103", "MT15 TLM 103 Level", Kind::dB, -60, 6, 0 },
    { "riotOn", "Riot On", Kind::toggle, 0, 1, 0 },
    { "riotDist", "Riot Dist", Kind::knob, 0, 10, 5 },
    { "riotLevel", "Riot Level", Kind::knob, 0, 10, 5 },
    { "riotTone", "Riot Tone", Kind::knob, 0, 10, 5 },
    { "riotVoice", "Riot Voicing", Kind::choice, 0, 3, 1 },
    { "ydOn", "Yellow Drive On", Kind::toggle, 0, 1, 0 },
    { "ydChannel", "Yellow Drive Channel", Kind::choice, 0, 2, 0 },
    { "ydAGain", "Yellow A Gain", Kind::knob, 0, 10, 5 },
    { "ydATone", "Yellow A Tone", Kind::knob, 0, 10, 5 },
    { "ydALevel", "Yellow A Level", Kind::knob, 0, 10, 5 },
    { "ydBGain", "Yellow B Gain", Kind::knob, 0, 10, 6 },
    { "ydBTone", "Yellow B Tone", Kind::knob, 0, 10, 5 },
    { "ydBLevel", "Yellow B Level", Kind::knob, 0, 10, 5 },
    { "vizuvOn", "Vizuv On", Kind::toggle, 0, 1, 0 },
    { "vizuvBoost", "Vizuv Boost", Kind::knob, 0, 10, 5 },
    { "vizuvTone", "Vizuv Tone", Kind::knob, 0, 10, 5 },
    { "tremOn", "Tremolo On", Kind::toggle, 0, 1, 0 },
    { "tremRate", "Tremolo Rate", Kind::knob, 0, 10, 4 },
    { "tremDepth", "Tremolo Depth", Kind::knob, 0, 10, 5 },
    { "tlOn", "Timeline On", Kind::toggle, 0, 1, 0 },
    { "tlTime", "Timeline Time", Kind::time, 60, 1500, 380 },
    { "tlRepeats", "Timeline Repeats", Kind::knob, 0, 10, 3 },
    { "tlMix", "Timeline Mix", Kind::knob, 0, 10, 2.5f },
    { "tlFilter", "Timeline Filter", Kind::knob, 0, 10, 6 },
    { "tlMod", "Timeline Mod", Kind::knob, 0, 10, 2 },
    { "tlPing", "Timeline Ping-Pong", Kind::toggle, 0, 1, 1 },
    { "bsOn", "BlueSky On", Kind::toggle, 0, 1, 1 },
    { "bsDecay", "BlueSky Decay", Kind::knob, 0, 10, 4 },
    { "bsPre", "BlueSky Pre-delay", Kind::knob, 0, 10, 2 },
    { "bsMix", "BlueSky Mix", Kind::knob, 0, 10, 2.5f },
    { "bsTone", "BlueSky Tone", Kind::knob, 0, 10, 5 },
    { "bsType", "BlueSky Type", Kind::choice, 0, 3, 1 },
    { "hdIr", "HD15 IR On", Kind::toggle, 0, 1, 1 },
    { "mtIr", "MT15 IR On", Kind::toggle, 0, 1, 1 },
    { "hdPhase", "HD15 Phase Invert", Kind::toggle, 0, 1, 0 },
    { "mtPhase", "MT15 Phase Invert", Kind::toggle, 0, 1, 0 },
    { "linkAmps", "Link Amp Knobs", Kind::toggle, 0, 1, 0 },
    { "tlSync", "Timeline Sync", Kind::toggle, 0, 1, 0 },
    { "tlDiv", "Timeline Division", Kind::choice, 0, 14, 4 },
    { "tremSync", "Tremolo Sync", Kind::toggle, 0, 1, 0 },
    { "tremDiv", "Tremolo Division", Kind::choice, 0, 14, 7 },
    { "bothGain", "Both Amps Gain", Kind::offset, -5, 5, 0 },
    { "bothBass", "Both Amps Bass", Kind::offset, -5, 5, 0 },
    { "bothMid", "Both Amps Middle", Kind::offset, -5, 5, 0 },
    { "bothTreble", "Both Amps Treble", Kind::offset, -5, 5, 0 },
    { "bothPresence", "Both Amps Presence", Kind::offset, -5, 5, 0 },
    { "bothMaster", "Both Amps Master", Kind::dB, -24, 12, 0 },
    { "matchLevels", "Match Amp Levels", Kind::toggle, 0, 1, 1 },
    { "hdCabSize", "HD15 Cab Size", Kind::choice, 0, 3, 0 },
    { "mtCabSize", "MT15 Cab Size", Kind::choice, 0, 3, 0 },
};

// Gives each test its own freshly built processor, so values that one test sets never reach
// another.
class ParameterLayoutTest : public testing::Test
{
protected:
    KelmMarquettProcessor processor;

    // Looks a parameter up by identifier; a missing one records a non-fatal failure naming the
    // identifier, and the null pointer is still returned, which is why the per-kind test asserts
    // on it before use.
    juce::RangedAudioParameter* param (const char* id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return p;
    }
};

TEST_F (ParameterLayoutTest, ListsTheParametersInOrderWithUniqueIdentifiers)
{
    const auto& params = processor.getParameters();
    // Both counts must equal kNumParameters before the loop indexes kExpected by host position;
    // the fatal assert keeps that index in range.
    ASSERT_EQ (params.size(), kelm::kNumParameters);
    ASSERT_EQ (std::size (kExpected), (size_t) kelm::kNumParameters);

    std::set<juce::String> ids;
    for (int i = 0; i < params.size(); ++i)
    {
        // Every host parameter must be ranged, since identifiers, ranges and defaults are read
        // through that class.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String (kExpected[i].id)) << "position " << i;
        EXPECT_EQ (p->getName (100), juce::String (kExpected[i].name)) << kExpected[i].id;
        EXPECT_EQ (p->getVersionHint(), 1) << kExpected[i].id;
        ids.insert (p->getParameterID());
    }
    // The set drops duplicates, so a single repeated identifier leaves it one short of the count.
    EXPECT_EQ (ids.size(), (size_t) kelm::kNumParameters);
}

TEST_F (ParameterLayoutTest, EachKindHasItsClassRangeStepSkewLabelAndDefault)
{
    for (const auto& e : kExpected)
    {
        SCOPED_TRACE (e.id);
        auto* p = param (e.id);
        ASSERT_NE (p, nullptr);
        const auto& range = p->getNormalisableRange();

        switch (e.kind)
        {
            case Kind::toggle:
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
                // Toggles are compared only as on or off, by which side of 0.5 the default lies
                // on.
                EXPECT_EQ (p->getDefaultValue() > 0.5f, e.def > 0.5f);
                continue;
            case Kind::choice:
            {
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (c, nullptr);
                // For a choice, hi holds the number of entries, e.g. 14 for tlDiv, and lo is not
                // read.
                EXPECT_EQ (c->choices.size(), (int) e.hi);
                // The default's normalised value is turned back into a plain index, e.g. 4 for
                // tlDiv, and compared with def.
                EXPECT_FLOAT_EQ (range.convertFrom0to1 (p->getDefaultValue()), e.def);
                continue;
            }
            default:
                break;
        }

        ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
        EXPECT_FLOAT_EQ (range.start, e.lo);
        EXPECT_FLOAT_EQ (range.end, e.hi);
        // The tolerance grows with the default: for tlTime's 380 it is about 0.0038, and for a
        // default of 0 it is 1e-5.
        EXPECT_NEAR (range.convertFrom0to1 (p->getDefaultValue()), e.def, 1e-5f * (1.0f + std::abs (e.def)));

        // Step per kind in Kind order: dB 0.1, knob 0.01, unit 0.001, offset 0.01, time 1. Toggles
        // and choices have already left the loop body, so the index stays within 0 to 4.
        const float step[] = { 0.1f, 0.01f, 0.001f, 0.01f, 1.0f };
        EXPECT_FLOAT_EQ (range.interval, step[(int) e.kind]);
        // Only the time kind is skewed; every other float kind is linear.
        EXPECT_FLOAT_EQ (range.skew, e.kind == Kind::time ? 0.5f : 1.0f);

        // dB parameters carry the label dB, times carry ms, and every other float kind has no
        // label.
        const char* label = e.kind == Kind::dB ? "dB" : e.kind == Kind::time ? "ms" : "";
        EXPECT_EQ (p->getLabel(), juce::String (label));
    }
}

TEST_F (ParameterLayoutTest, TimeSkewPutsFourHundredTwentyMillisecondsAtTheMiddle)
{
    auto* p = param ("tlTime");
    // With skew 0.5, the normalised 0.5 maps to 0.5 squared, 0.25, of the 60 to 1500 span: 60 +
    // 0.25 × 1440 = 420.
    EXPECT_NEAR (p->convertFrom0to1 (0.5f), 420.0f, 1e-3f);
}

TEST_F (ParameterLayoutTest, OffsetsShowTwoDecimalsAndAPlusAboveZero)
{
    auto* p = param ("bothTreble");
    // convertTo0to1 snaps to the 0.01 step, so 0.004 arrives as zero and shows 0.00 without a
    // plus.
    const std::pair<float, const char*> cases[] = {
        { 1.5f, "+1.50" }, { 0.0f, "0.00" }, { -2.25f, "-2.25" }, { 0.004f, "0.00" },
        { 0.01f, "+0.01" }, { 5.0f, "+5.00" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (p->getText (p->convertTo0to1 (value), 2), juce::String (text)) << value;
}

TEST_F (ParameterLayoutTest, ChoicesShowTheirListEntries)
{
    struct Case { const char* id; int index; const char* text; };
    // Each case gives a choice index and the entry text shown for it; tlDiv is checked at two
    // indices.
    const Case cases[] = {
        { "hdMic", 2, "TLM 103" }, { "mtMic", 3, "Mix" }, { "mtChannel", 1, "Lead" },
        { "riotVoice", 0, "Left (organic)" }, { "ydChannel", 1, "B (distortion)" },
        { "bsType", 2, "Spring" }, { "tlDiv", 5, "1/4." }, { "tremDiv", 12, "1/16T" },
        { "tlDiv", 13, "1/32" }, { "hdCabSize", 2, "4x12 cab" }, { "mtCabSize", 1, "2x12 cab" },
    };
    for (const auto& c : cases)
    {
        auto* p = param (c.id);
        // The plain index is normalised before the text is asked for, with room for 32 characters.
        EXPECT_EQ (p->getText (p->convertTo0to1 ((float) c.index), 32), juce::String (c.text)) << c.id;
    }
}

} // namespace
