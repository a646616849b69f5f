#pragma once

#include "BiquadTdf2.h"
#include "BlueSkyReverb.h"
#include "Riot.h"
#include "Timeline.h"

#include <cstdint>

namespace kelm
{
// The pedal chain in front of both amps, run once per pedal-rate sample (4 x host rate),
// in the fixed order Riot, Yellow Drive, Vizuv, harmonic tremolo, Timeline, BlueSky.
// Mono routing runs one set of the first four pedals and feeds Timeline on both inputs;
// true-stereo routing runs the left and right sets on their own inputs. BlueSky's two
// outputs are the chain's outputs in outL (HD15 side) and outR (MT15 side).
//
// Yellow Drive, Vizuv and the tremolo are plain member groups (aggregates holding their
// coefficients and states); their steps are functions of the pedalboard.
//
// Use: construct (or assign a fresh one), `prepare(rate4x)`, apply the parameter mapping
// (the set* functions, or write the fields directly), then `snapToTargets()` so every
// pedal starts fully on or off without a fade; then `process` / `processStereo`.
class Pedalboard
{
public:
    struct YellowDrive
    {
        enum Channel : int32_t { overdrive = 0, distortion = 1 };
        double hpK = 0.0, hpState = 0.0;
        BiquadTdf2 tone;
        double enable = 0.0, enableTarget = 0.0, enableK = 0.0;
        double fs = 0.0, gain = 1.0, level = 0.0;
        int32_t channel = overdrive;
    };

    struct Vizuv
    {
        BiquadTdf2 shape, tone;
        double enable = 0.0, enableTarget = 0.0, enableK = 0.0;
        double fs = 0.0, boost = 1.0;
    };

    struct Tremolo
    {
        double splitK = 0.0, lowState = 0.0;
        double enable = 0.0, enableTarget = 0.0, enableK = 0.0;
        double fs = 0.0, phase = 0.0, phaseInc = 0.0, depth = 0.0;
    };

    Riot riot, riotR;
    YellowDrive ydL, ydR;
    Vizuv vizuvL, vizuvR;
    Tremolo tremL, tremR;
    Timeline timeline;
    BlueSky blueSky;
    double outL = 0.0, outR = 0.0;

    // Rates, fixed coefficients and delay memories; the only call that allocates.
    void prepare (double rate4x);

    // Parameter mapping, applied to the left and right instances alike. Knobs are 0..10,
    // choices are indices (clamped).
    void setRiot (bool on, double dist, double level, double tone, int voice);
    void setYellowDrive (bool on, int channel, double aGain, double aTone, double aLevel,
                         double bGain, double bTone, double bLevel);
    void setVizuv (bool on, double boost, double tone);
    // Free rate 10^(rate/10) Hz, or with sync one cycle per note division at the host tempo
    // (bpm of 1 or less taken as 120); while playing, the synced phase locks to ppq.
    void setTremolo (bool on, double rate, double depth, bool sync, int div, double bpm, double ppq, bool isPlaying);
    void setTimeline (bool on, double timeMs, bool sync, int div, double bpm, double repeats,
                      double mix, double filter, double mod, bool ping);
    void setBlueSky (bool on, double decay, double pre, double mix, double tone, int type);

    // Moves every crossfade and glide to its target.
    void snapToTargets() noexcept;

    void process (double x) noexcept;
    void processStereo (double left, double right) noexcept;

    // Clears every signal memory; keeps coefficients, targets and crossfade positions.
    void reset() noexcept;

    static double stepYellowDrive (YellowDrive& p, double x) noexcept;
    static double stepVizuv (Vizuv& p, double x) noexcept;
    static double stepTremolo (Tremolo& p, double x) noexcept;
    // Riot, Yellow Drive, Vizuv and the tremolo of one input path, in their fixed order.
    static double stepDrives (Riot& riot, YellowDrive& yd, Vizuv& vizuv, Tremolo& trem, double x) noexcept;
};
} // namespace kelm
