/*
 * A plain value record with one default per setting. The engine stores a copy through `setParams`,
 * and `process` reads its IR flags.
 */
#pragma once

#include <cstdint>

namespace kelm
{

// One block's worth of settings: every automatable parameter except "linkAmps", named as
// its parameter identifier, followed by the host transport. Knobs are doubles in their own
// unit, switches are flags, choices are indices into their choice lists.
struct Params
{
    double inputGain = 0.0;
    // Default gate setting.
    double gate = -90.0;
    double outputGain = 0.0;
    double width = 1.0;

    bool hdOn = true;
    double hdDrive = 3.0;
    double hdBass = 5.0;
    double hdMid = 6.0;
    double hdTreble = 6.0;
    double hdPresence = 5.0;
    double hdLevel = 7.5;
    bool hdTriode = false;
    bool hdCab = true;
    // Choice index into the microphone list.
    int32_t hdMic = 0;
    double hdMicPos = 0.3;
    double hdMix = 0.0;
    double hdMix57 = 0.0;
    double hdMixRibbon = 0.0;
    double hdMix103 = 0.0;

    bool mtOn = true;
    int32_t mtChannel = 0;
    double mtCleanVol = 6.0;
    double mtCleanTreble = 6.0;
    double mtCleanMid = 5.0;
    double mtCleanBass = 5.0;
    bool mtBoost = false;
    double mtGain = 5.0;
    double mtMaster = 5.0;
    double mtLeadTreble = 6.0;
    double mtLeadMid = 5.0;
    double mtLeadBass = 5.0;
    bool mtOverdrive = false;
    double mtPresence = 5.0;
    bool mtHalf = false;

    // When either flag is set, `process` calls the IR hook once per chunk.
    bool hdIr = false;
    bool mtIr = false;
    // Polarity switches used by the output stage.
    bool hdPhase = false;
    bool mtPhase = false;

    bool mtCab = true;
    int32_t mtMic = 0;
    double mtMicPos = 0.35;
    double mtMix = 0.0;
    double mtMix57 = 0.0;
    double mtMixRibbon = 0.0;
    double mtMix103 = 0.0;

    bool riotOn = false;
    double riotDist = 5.0;
    double riotLevel = 5.0;
    double riotTone = 5.0;
    int32_t riotVoice = 1;

    bool ydOn = false;
    int32_t ydChannel = 0;
    double ydAGain = 5.0;
    double ydATone = 5.0;
    double ydALevel = 5.0;
    double ydBGain = 6.0;
    double ydBTone = 5.0;
    double ydBLevel = 5.0;

    bool vizuvOn = false;
    double vizuvBoost = 5.0;
    double vizuvTone = 5.0;

    bool tremOn = false;
    double tremRate = 4.0;
    double tremDepth = 5.0;

    // The Timeline delay and the BlueSky reverb; BlueSky is the only effect on by default.
    bool tlOn = false;
    double tlTime = 380.0;
    double tlRepeats = 3.0;
    double tlMix = 2.5;
    double tlFilter = 6.0;
    double tlMod = 2.0;
    bool tlPing = true;

    bool bsOn = true;
    double bsDecay = 4.0;
    double bsPre = 2.0;
    double bsMix = 2.5;
    double bsTone = 5.0;
    int32_t bsType = 1;

    bool tlSync = false;
    // Index into `kDivBeats`: 4 is 1/4 (one beat), and `tremDiv` 7 is 1/8 (half a beat).
    int32_t tlDiv = 4;
    bool tremSync = false;
    int32_t tremDiv = 7;

    // Host transport: tempo, position in quarter notes and play state.
    double bpm = 120.0;
    double ppq = 0.0;
    bool isPlaying = false;

    // Offsets that are added to both amps' matching knobs before their controls are mapped.
    double bothGain = 0.0;
    double bothBass = 0.0;
    double bothMid = 0.0;
    double bothTreble = 0.0;
    double bothPresence = 0.0;
    double bothMaster = 0.0;
    // Turns on the level match between the two sides.
    bool matchLevels = true;

    // Cabinet size indices as `sizedCab` reads them: 0 is 1x12, 1 is 2x12 and 2 is 4x12.
    int32_t hdCabSize = 0;
    int32_t mtCabSize = 0;
};

} // namespace kelm
