/*
 * Builds the factory programs once, in a function-local static vector, and hands every caller a
 * reference to that same storage. Each program pairs a name with parameter ids and plain values.
 * The first program lists nothing, so it leaves every parameter at its default.
 */
#include "FactoryPresets.h"

namespace kelm
{

const std::vector<Preset>& factoryPresets()
{
    // Choice parameters are given by index, so mtChannel 1.0 picks "Lead" and hdMic 2.0 picks "TLM
    // 103" in the layout's item lists. Gate values are dB thresholds, so -60 lies inside that
    // parameter's -90 to -20 range. An id here must match a layout id for its value to mean
    // anything.
    static const std::vector<Preset> presets {
        { "Clean (default)", {} },
        { "Kelm clean",
          { { "tlOn", 1.0f }, { "hdDrive", 2.5f }, { "hdLevel", 6.5f }, { "hdTreble", 6.5f },
            { "hdPresence", 4.0f }, { "mtChannel", 0.0f }, { "mtCleanVol", 5.0f },
            { "mtCleanTreble", 6.5f }, { "hdMic", 2.0f }, { "mtMic", 2.0f } } },
        { "Edge of breakup",
          { { "tlOn", 1.0f }, { "hdDrive", 4.5f }, { "hdLevel", 7.0f }, { "hdMid", 6.5f },
            { "mtChannel", 0.0f }, { "mtCleanVol", 6.5f }, { "mtBoost", 1.0f } } },
        { "Classic crunch",
          { { "mtChannel", 1.0f }, { "tlOn", 1.0f }, { "hdDrive", 7.0f }, { "hdLevel", 6.0f },
            { "hdMid", 7.0f }, { "mtGain", 3.5f }, { "mtMaster", 5.5f }, { "mtLeadMid", 6.0f } } },
        { "Wide rhythm wall",
          { { "hdLevel", 5.0f }, { "mtChannel", 1.0f }, { "tlOn", 1.0f }, { "hdDrive", 8.5f },
            { "hdBass", 6.0f }, { "hdMid", 5.0f }, { "mtGain", 6.5f }, { "mtLeadMid", 4.0f },
            { "mtLeadBass", 6.0f }, { "gate", -60.0f } } },
        { "Singing lead",
          { { "mtChannel", 1.0f }, { "tlOn", 1.0f }, { "hdDrive", 9.0f }, { "hdLevel", 6.5f },
            { "hdMid", 7.0f }, { "mtGain", 7.0f }, { "mtOverdrive", 1.0f }, { "mtLeadMid", 6.5f },
            { "mtLeadTreble", 5.0f }, { "gate", -62.0f }, { "hdMic", 2.0f }, { "hdMicPos", 0.5f } } },
        { "Late night (7 W / triode)",
          { { "hdDrive", 6.0f }, { "mtChannel", 1.0f }, { "tlOn", 1.0f }, { "hdTriode", 1.0f },
            { "mtHalf", 1.0f }, { "hdLevel", 7.0f }, { "mtMaster", 6.0f } } },
        { "Dark ribbons",
          { { "hdLevel", 5.0f }, { "hdDrive", 6.0f }, { "mtChannel", 1.0f }, { "tlOn", 1.0f },
            { "hdMic", 1.0f }, { "mtMic", 1.0f }, { "hdMicPos", 0.2f }, { "mtMicPos", 0.2f },
            { "hdPresence", 6.0f }, { "mtPresence", 6.0f } } },
    };
    return presets;
}

} // namespace kelm
