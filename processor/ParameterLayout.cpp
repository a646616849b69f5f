/*
 * Declares the processor's parameters and copies their live values into the engine's Params
 * record. createLayout adds each parameter through small lambdas, one per kind (dB, 0 to 10 knob,
 * 0 to 1 unit, plus-or-minus-5 offset, toggle, choice), which fix its range, step, label and the
 * shared version hint. readParams walks the kFields table of member pointers and converts each raw
 * float by the target member's type. It then sets the two IR switches on their own, so that each
 * also requires a loaded response. A static_assert ties the table's size to the parameter count.
 */
#include "ParameterLayout.h"

#include "PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>

namespace kelm
{

juce::String offsetText (float value, int)
{
    return (value > 0.004f ? "+" : "") + juce::String (value, 2);
}

} // namespace kelm

namespace
{

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Every parameter carries the same version hint, kelm::kParameterVersion.
juce::ParameterID pid (const char* id)
{
    return { id, kelm::kParameterVersion };
}

// A choice parameter's value is its item index, so the order of these lists is what saved values
// and presets select. Reordering a list changes what they pick.
const juce::StringArray kMics { "SM57", "Ribbon", "TLM 103", "Mix" };
const juce::StringArray kMtChannels { "Clean", "Lead" };
const juce::StringArray kRiotVoicings { "Left (organic)", "Middle (tight)", "Right (vintage)" };
const juce::StringArray kYdChannels { "A (overdrive)", "B (distortion)" };
const juce::StringArray kReverbTypes { "Room", "Plate", "Spring" };
// tlDiv defaults to index 4 ("1/4") and tremDiv to index 7 ("1/8").
const juce::StringArray kDivisions { "1/1", "1/2", "1/2.", "1/2T", "1/4", "1/4.", "1/4T",
                                     "1/8", "1/8.", "1/8T", "1/16", "1/16.", "1/16T", "1/32" };
const juce::StringArray kCabSizes { "1x12 cab", "2x12 cab", "4x12 cab" };

// Where each parameter lands in the engine's record. "linkAmps" is the editor's alone.
struct Field
{
    // The parameter id, looked up again on every readParams call.
    const char* id;
    // Only one of the three member pointers is set, by whichever constructor matches. readParams
    // tests real, then flag, and otherwise uses choice.
    double kelm::Params::*real = nullptr;
    bool kelm::Params::*flag = nullptr;
    int32_t kelm::Params::*choice = nullptr;

    // Overload resolution on the member pointer's type picks the constructor, so KELM_FIELD needs
    // no type argument.
    Field (const char* i, double kelm::Params::*m) : id (i), real (m) {}
    Field (const char* i, bool kelm::Params::*m) : id (i), flag (m) {}
    Field (const char* i, int32_t kelm::Params::*m) : id (i), choice (m) {}
};

// The member name is stringised as the parameter id, so each listed Params member must share its
// name with a layout id.
#define KELM_FIELD(name) Field { #name, &kelm::Params::name }

// hdIr and mtIr have no entry here because readParams combines them with the loaded-IR flags.
const Field kFields[] = {
    KELM_FIELD (inputGain), KELM_FIELD (gate), KELM_FIELD (outputGain), KELM_FIELD (width),
    KELM_FIELD (hdOn), KELM_FIELD (hdDrive), KELM_FIELD (hdBass), KELM_FIELD (hdMid),
    KELM_FIELD (hdTreble), KELM_FIELD (hdPresence), KELM_FIELD (hdLevel), KELM_FIELD (hdTriode),
    KELM_FIELD (hdCab), KELM_FIELD (hdMic), KELM_FIELD (hdMicPos), KELM_FIELD (hdMix),
    KELM_FIELD (hdMix57), KELM_FIELD (hdMixRibbon), KELM_FIELD (hdMix103),
    KELM_FIELD (mtOn), KELM_FIELD (mtChannel), KELM_FIELD (mtCleanVol), KELM_FIELD (mtCleanTreble),
    KELM_FIELD (mtCleanMid), KELM_FIELD (mtCleanBass), KELM_FIELD (mtBoost), KELM_FIELD (mtGain),
    KELM_FIELD (mtMaster), KELM_FIELD (mtLeadTreble), KELM_FIELD (mtLeadMid),
    KELM_FIELD (mtLeadBass), KELM_FIELD (mtOverdrive), KELM_FIELD (mtPresence), KELM_FIELD (mtHalf),
    KELM_FIELD (mtCab), KELM_FIELD (mtMic), KELM_FIELD (mtMicPos), KELM_FIELD (mtMix),
    KELM_FIELD (mtMix57), KELM_FIELD (mtMixRibbon), KELM_FIELD (mtMix103),
    KELM_FIELD (riotOn), KELM_FIELD (riotDist), KELM_FIELD (riotLevel), KELM_FIELD (riotTone),
    KELM_FIELD (riotVoice),
    KELM_FIELD (ydOn), KELM_FIELD (ydChannel), KELM_FIELD (ydAGain), KELM_FIELD (ydATone),
    KELM_FIELD (ydALevel), KELM_FIELD (ydBGain), KELM_FIELD (ydBTone), KELM_FIELD (ydBLevel),
    KELM_FIELD (vizuvOn), KELM_FIELD (vizuvBoost), KELM_FIELD (vizuvTone),
    KELM_FIELD (tremOn), KELM_FIELD (tremRate), KELM_FIELD (tremDepth),
    KELM_FIELD (tlOn), KELM_FIELD (tlTime), KELM_FIELD (tlRepeats), KELM_FIELD (tlMix),
    KELM_FIELD (tlFilter), KELM_FIELD (tlMod), KELM_FIELD (tlPing),
    KELM_FIELD (bsOn), KELM_FIELD (bsDecay), KELM_FIELD (bsPre), KELM_FIELD (bsMix),
    KELM_FIELD (bsTone), KELM_FIELD (bsType),
    KELM_FIELD (hdPhase), KELM_FIELD (mtPhase),
    KELM_FIELD (tlSync), KELM_FIELD (tlDiv), KELM_FIELD (tremSync), KELM_FIELD (tremDiv),
    KELM_FIELD (bothGain), KELM_FIELD (bothBass), KELM_FIELD (bothMid), KELM_FIELD (bothTreble),
    KELM_FIELD (bothPresence), KELM_FIELD (bothMaster), KELM_FIELD (matchLevels),
    KELM_FIELD (hdCabSize), KELM_FIELD (mtCabSize),
};

#undef KELM_FIELD

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout KelmMarquettProcessor::createLayout()
{
    // Parameter order in the layout follows the order of these calls.
    Layout layout;

    // dB parameters step by 0.1 on a linear range (skew 1) and carry the label "dB".
    auto db = [&layout] (const char* id, const char* name, float lo, float hi, float def)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            pid (id), name, juce::NormalisableRange<float> (lo, hi, 0.1f, 1.0f), def,
            juce::AudioParameterFloatAttributes().withLabel ("dB")));
    };
    // Knobs run from 0 to 10 in steps of 0.01 on a linear range; only the default varies.
    auto knob = [&layout] (const char* id, const char* name, float def)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            pid (id), name, juce::NormalisableRange<float> (0.0f, 10.0f, 0.01f, 1.0f), def));
    };
    // Units run from 0 to 1 in steps of 0.001, as used for width and mic positions.
    auto unit = [&layout] (const char* id, const char* name, float def)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            pid (id), name, juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f), def));
    };
    // The range is symmetric and the default is 0, shown through offsetText, so a value of 1.5
    // displays as "+1.50".
    auto offset = [&layout] (const char* id, const char* name)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            pid (id), name, juce::NormalisableRange<float> (-5.0f, 5.0f, 0.01f, 1.0f), 0.0f,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction (kelm::offsetText)));
    };
    auto toggle = [&layout] (const char* id, const char* name, bool def)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, def));
    };
    // def is an item index: riotVoice's 1 is "Middle (tight)" and bsType's 1 is "Plate".
    auto choice = [&layout] (const char* id, const char* name, const juce::StringArray& items, int def)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (pid (id), name, items, def));
    };

    db ("inputGain", "Input", -24.0f, 24.0f, 0.0f);
    // The gate defaults to the bottom of its range, -90 dB.
    db ("gate", "Gate Threshold", -90.0f, -20.0f, -90.0f);
    db ("outputGain", "Output", -24.0f, 12.0f, 0.0f);
    unit ("width", "Stereo Width", 1.0f);

    toggle ("hdOn", "HD15 Power", true);
    knob ("hdDrive", "HD15 Drive", 3.0f);
    knob ("hdBass", "HD15 Bass", 5.0f);
    knob ("hdMid", "HD15 Middle", 6.0f);
    knob ("hdTreble", "HD15 Treble", 6.0f);
    knob ("hdPresence", "HD15 Presence", 5.0f);
    knob ("hdLevel", "HD15 Level", 7.5f);
    toggle ("hdTriode", "HD15 Triode", false);
    toggle ("hdCab", "HD15 Cab", true);
    choice ("hdMic", "HD15 Mic", kMics, 0);
    unit ("hdMicPos", "HD15 Mic Position", 0.3f);
    db ("hdMix", "HD15 Mix Level", -60.0f, 6.0f, 0.0f);
    db ("hdMix57", "HD15 SM57 Level", -60.0f, 6.0f, 0.0f);
    db ("hdMixRibbon", "HD15 Ribbon Level", -60.0f, 6.0f, 0.0f);
    db ("hdMix103", "HD15 TLM 103 Level", -60.0f, 6.0f, 0.0f);

    toggle ("mtOn", "MT15 Power", true);
    choice ("mtChannel", "MT15 Channel", kMtChannels, 0);
    knob ("mtCleanVol", "MT15 Clean Volume", 6.0f);
    knob ("mtCleanTreble", "MT15 Clean Treble", 6.0f);
    knob ("mtCleanMid", "MT15 Clean Middle", 5.0f);
    knob ("mtCleanBass", "MT15 Clean Bass", 5.0f);
    toggle ("mtBoost", "MT15 Clean Boost", false);
    knob ("mtGain", "MT15 Lead Gain", 5.0f);
    knob ("mtMaster", "MT15 Lead Master", 5.0f);
    knob ("mtLeadTreble", "MT15 Lead Treble", 6.0f);
    knob ("mtLeadMid", "MT15 Lead Middle", 5.0f);
    knob ("mtLeadBass", "MT15 Lead Bass", 5.0f);
    toggle ("mtOverdrive", "MT15 Lead Overdrive", false);
    knob ("mtPresence", "MT15 Presence", 5.0f);
    toggle ("mtHalf", "MT15 Half Power", false);
    toggle ("mtCab", "MT15 Cab", true);
    choice ("mtMic", "MT15 Mic", kMics, 0);
    unit ("mtMicPos", "MT15 Mic Position", 0.35f);
    db ("mtMix", "MT15 Mix Level", -60.0f, 6.0f, 0.0f);
    db ("mtMix57", "MT15 SM57 Level", -60.0f, 6.0f, 0.0f);
    db ("mtMixRibbon", "MT15 Ribbon Level", -60.0f, 6.0f, 0.0f);
    db ("mtMix103", "MT15 TLM 103 Level", -60.0f, 6.0f, 0.0f);

    toggle ("riotOn", "Riot On", false);
    knob ("riotDist", "Riot Dist", 5.0f);
    knob ("riotLevel", "Riot Level", 5.0f);
    knob ("riotTone", "Riot Tone", 5.0f);
    choice ("riotVoice", "Riot Voicing", kRiotVoicings, 1);

    toggle ("ydOn", "Yellow Drive On", false);
    choice ("ydChannel", "Yellow Drive Channel", kYdChannels, 0);
    knob ("ydAGain", "Yellow A Gain", 5.0f);
    knob ("ydATone", "Yellow A Tone", 5.0f);
    knob ("ydALevel", "Yellow A Level", 5.0f);
    knob ("ydBGain", "Yellow B Gain", 6.0f);
    knob ("ydBTone", "Yellow B Tone", 5.0f);
    knob ("ydBLevel", "Yellow B Level", 5.0f);

    toggle ("vizuvOn", "Vizuv On", false);
    knob ("vizuvBoost", "Vizuv Boost", 5.0f);
    knob ("vizuvTone", "Vizuv Tone", 5.0f);

    toggle ("tremOn", "Tremolo On", false);
    knob ("tremRate", "Tremolo Rate", 4.0f);
    knob ("tremDepth", "Tremolo Depth", 5.0f);

    toggle ("tlOn", "Timeline On", false);
    // Skew 0.5 gives short delay times more of the normalised range. A value maps to ((v - 60) /
    // 1440)^0.5, so the 380 ms default sits near 0.47 rather than 0.22.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        pid ("tlTime"), "Timeline Time", juce::NormalisableRange<float> (60.0f, 1500.0f, 1.0f, 0.5f),
        380.0f, juce::AudioParameterFloatAttributes().withLabel ("ms")));
    knob ("tlRepeats", "Timeline Repeats", 3.0f);
    knob ("tlMix", "Timeline Mix", 2.5f);
    knob ("tlFilter", "Timeline Filter", 6.0f);
    knob ("tlMod", "Timeline Mod", 2.0f);
    toggle ("tlPing", "Timeline Ping-Pong", true);

    toggle ("bsOn", "BlueSky On", true);
    knob ("bsDecay", "BlueSky Decay", 4.0f);
    knob ("bsPre", "BlueSky Pre-delay", 2.0f);
    knob ("bsMix", "BlueSky Mix", 2.5f);
    knob ("bsTone", "BlueSky Tone", 5.0f);
    choice ("bsType", "BlueSky Type", kReverbTypes, 1);

    // These switches default on but take effect only when a response is loaded; see readParams.
    toggle ("hdIr", "HD15 IR On", true);
    toggle ("mtIr", "MT15 IR On", true);
    toggle ("hdPhase", "HD15 Phase Invert", false);
    toggle ("mtPhase", "MT15 Phase Invert", false);
    toggle ("linkAmps", "Link Amp Knobs", false);
    toggle ("tlSync", "Timeline Sync", false);
    choice ("tlDiv", "Timeline Division", kDivisions, 4);
    toggle ("tremSync", "Tremolo Sync", false);
    choice ("tremDiv", "Tremolo Division", kDivisions, 7);

    // Offsets default to 0 and show a sign; bothMaster is a plain dB gain instead.
    offset ("bothGain", "Both Amps Gain");
    offset ("bothBass", "Both Amps Bass");
    offset ("bothMid", "Both Amps Middle");
    offset ("bothTreble", "Both Amps Treble");
    offset ("bothPresence", "Both Amps Presence");
    db ("bothMaster", "Both Amps Master", -24.0f, 12.0f, 0.0f);
    toggle ("matchLevels", "Match Amp Levels", true);
    choice ("hdCabSize", "HD15 Cab Size", kCabSizes, 0);
    choice ("mtCabSize", "MT15 Cab Size", kCabSizes, 0);

    return layout;
}

// Each value is loaded from the atomic float that the value tree state keeps per parameter, in
// plain units.
kelm::Params KelmMarquettProcessor::readParams() const
{
    kelm::Params p;
    for (const auto& f : kFields)
    {
        // Every kFields id must exist in the layout, since the returned pointer is dereferenced
        // unchecked.
        const float v = apvts.getRawParameterValue (f.id)->load();
        // Toggles read true above 0.5, and choices round to the nearest index, so 1.0 and 0.6 both
        // give 1.
        if (f.real != nullptr)
            p.*f.real = static_cast<double> (v);
        else if (f.flag != nullptr)
            p.*f.flag = v > 0.5f;
        else
            p.*f.choice = static_cast<int32_t> (std::lround (v));
    }

    // IR use needs both the switch and the loaded flag; hdIr pairs with irLoaded[0] and mtIr with
    // irLoaded[1].
    p.hdIr = apvts.getRawParameterValue ("hdIr")->load() > 0.5f && irLoaded[0].load();
    p.mtIr = apvts.getRawParameterValue ("mtIr")->load() > 0.5f && irLoaded[1].load();
    return p;
}

// A parameter added to kNumParameters without a kFields entry, or the other way round, fails here
// at compile time.
static_assert (std::size (kFields) == kelm::kNumParameters - 3,
               "every parameter but linkAmps, hdIr and mtIr maps to one field");
