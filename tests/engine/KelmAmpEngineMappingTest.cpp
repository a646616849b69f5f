/*
 * Checks how KelmAmpEngine::setParams turns Params into the targets of the models, smoothers,
 * gates and pedals, reading engine members and CircuitTestAccess internals directly. The table
 * test builds a fresh engine for each case, applies the case's edits to default Params and
 * compares one value read back. These engines are never prepared. The other two tests cover the
 * cabinet specification chosen by cabinet size, and finite coefficients when setParams runs before
 * any preparation.
 */
#include "KelmAmpEngine.h"

#include "CircuitTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace kelm;

namespace
{
struct MappingCase
{
    const char* name;
    std::function<void (Params&)> set;
    std::function<double (const KelmAmpEngine&)> read;
    double expected;
    double tolerance;
};

// Samples per second of the 4x-rate models. It multiplies per-sample increments into Hz and
// divides delays in samples into seconds.
double rate4x (const KelmAmpEngine& e) { return 4.0 * e.sampleRate; }
} // namespace

TEST (KelmAmpEngineMapping, ParameterValuesReachTheModels)
{
    // Worked numbers. Both gain +5 on drive 8 is 13, clamped to 10, so a drive target of 1.0. A
    // gate of -89.4 dB is 10^(-89.4/20) = 3.3884e-5, while -89.5 dB turns the gate off. Trims of
    // 0.8414 and 0.3981 are -1.5 dB and -8 dB, and master +6 dB multiplies by 1.9953. An eighth
    // note at 120 bpm is 2 beats/s / 0.5 = 4 Hz. A ppq of -0.3 is -0.6 tremolo cycles, which wraps
    // to a phase of 0.4. A whole note at 30 bpm is 8 s, clamped to 4 s. A free time of 20 is
    // clamped to 0.06 s.
    const MappingCase cases[] = {
        { "both gain +5 on drive 8 acts as 10", [] (Params& p) { p.bothGain = 5.0; p.hdDrive = 8.0; },
          [] (const KelmAmpEngine& e) { return e.hd15.driveTarget(); }, 1.0, 0.0 },
        { "both gain -5 on lead gain 3 acts as 0", [] (Params& p) { p.bothGain = -5.0; p.mtGain = 3.0; },
          [] (const KelmAmpEngine& e) { return e.mt15.leadGainTarget(); }, 0.0, 0.0 },
        { "both bass reaches the clean stack clamped", [] (Params& p) { p.bothBass = 5.0; p.mtCleanBass = 9.0; },
          [] (const KelmAmpEngine& e) { return e.params.mtCleanBass; }, 10.0, 0.0 },
        { "level takes no offset", [] (Params& p) { p.bothGain = 5.0; },
          [] (const KelmAmpEngine& e) { return e.params.hdLevel; }, 7.5, 0.0 },
        { "pot law of the default drive", [] (Params&) {}, [] (const KelmAmpEngine& e) { return e.hd15.driveTarget(); },
          0.0301118, 1e-6 },
        { "pot law of the default level", [] (Params&) {}, [] (const KelmAmpEngine& e) { return e.hd15.levelTarget(); },
          0.3093210, 1e-6 },
        { "gate at -89.5 dB is off", [] (Params& p) { p.gate = -89.5; },
          [] (const KelmAmpEngine& e) { return e.gateL.threshold + e.gateR.threshold; }, 0.0, 0.0 },
        { "gate at -89.4 dB is on", [] (Params& p) { p.gate = -89.4; },
          [] (const KelmAmpEngine& e) { return e.gateR.threshold; }, 3.3884e-5, 1e-8 },
        { "side level at -59.5 dB is silence", [] (Params& p) { p.hdMix = -59.5; },
          [] (const KelmAmpEngine& e) { return e.hdLevelSmoother.target; }, 0.0, 0.0 },
        { "side level at -59.4 dB", [] (Params& p) { p.hdMix = -59.4; },
          [] (const KelmAmpEngine& e) { return e.hdLevelSmoother.target / 0.8413951416451951; }, 0.0010715, 1e-7 },
        { "HD 15 trim", [] (Params&) {}, [] (const KelmAmpEngine& e) { return e.hdLevelSmoother.target; }, 0.8413951416451951, 1e-15 },
        { "MT 15 trim", [] (Params&) {}, [] (const KelmAmpEngine& e) { return e.mtLevelSmoother.target; }, 0.3981071705534972, 1e-15 },
        { "master offsets both sides", [] (Params& p) { p.bothMaster = 6.0; },
          [] (const KelmAmpEngine& e) { return e.mtLevelSmoother.target; }, 0.3981071705534972 * 1.9952623149688795, 1e-12 },
        { "amp off silences its side", [] (Params& p) { p.mtOn = false; },
          [] (const KelmAmpEngine& e) { return e.mtLevelSmoother.target; }, 0.0, 0.0 },
        { "width clamped", [] (Params& p) { p.width = 1.5; }, [] (const KelmAmpEngine& e) { return e.widthSmoother.target; }, 1.0, 0.0 },
        { "polarity", [] (Params& p) { p.hdPhase = true; }, [] (const KelmAmpEngine& e) { return e.hdPolaritySmoother.target; }, -1.0, 0.0 },
        { "tremolo 1/8 at 120 bpm runs at 4 Hz", [] (Params& p) { p.tremSync = true; p.tremDiv = 7; },
          [] (const KelmAmpEngine& e) { return e.pedalboard.tremR.phaseInc * rate4x (e); }, 4.0, 1e-12 },
        { "free tremolo rate", [] (Params& p) { p.tremRate = 10.0; },
          [] (const KelmAmpEngine& e) { return e.pedalboard.tremL.phaseInc * rate4x (e); }, 10.0, 1e-12 },
        { "synced tremolo phase before the song start", [] (Params& p) { p.tremSync = true; p.tremDiv = 7; p.isPlaying = true; p.ppq = -0.3; },
          [] (const KelmAmpEngine& e) { return e.pedalboard.tremL.phase; }, 0.4, 1e-12 },
        { "Timeline 1/4 at 120 bpm is 500 ms", [] (Params& p) { p.tlSync = true; p.tlDiv = 4; },
          [] (const KelmAmpEngine& e) { return e.pedalboard.timeline.delayTarget / rate4x (e); }, 0.5, 1e-12 },
        { "Timeline 1/1 at 30 bpm is clamped to 4 s", [] (Params& p) { p.tlSync = true; p.tlDiv = 0; p.bpm = 30.0; },
          [] (const KelmAmpEngine& e) { return e.pedalboard.timeline.delayTarget / rate4x (e); }, 4.0, 1e-12 },
        { "tempo 0 counts as 120", [] (Params& p) { p.tlSync = true; p.tlDiv = 4; p.bpm = 0.0; },
          [] (const KelmAmpEngine& e) { return e.pedalboard.timeline.delayTarget / rate4x (e); }, 0.5, 1e-12 },
        { "tempo 1 counts as 120", [] (Params& p) { p.tremSync = true; p.tremDiv = 7; p.bpm = 1.0; },
          [] (const KelmAmpEngine& e) { return e.pedalboard.tremL.phaseInc * rate4x (e); }, 4.0, 1e-12 },
        { "free Timeline time clamped", [] (Params& p) { p.tlTime = 20.0; },
          [] (const KelmAmpEngine& e) { return e.pedalboard.timeline.delayTarget / rate4x (e); }, 0.06, 1e-12 },
    };

    // A new engine per case, so no smoother or pedal state carries from one case to the next.
    for (const auto& c : cases)
    {
        auto e = std::make_unique<KelmAmpEngine>();
        Params p;
        c.set (p);
        e->setParams (p);
        EXPECT_NEAR (c.read (*e), c.expected, c.tolerance) << c.name;
    }
}

// setParams runs before prepare, and the sizes it set still apply after preparation. The MT 15
// default spec is already its base high-pass times 1.12.
TEST (KelmAmpEngineMapping, CabinetSpecificationFollowsTheSize)
{
    auto e = std::make_unique<KelmAmpEngine>();
    Params p;
    e->setParams (p);
    e->prepare (48000.0);
    EXPECT_EQ (e->hdCab.spec.hpHz, kCabHD.hpHz);
    EXPECT_EQ (e->mtCab.spec.hpHz, kCabMT.hpHz * 1.12);

    // HD size 2 scales the base high-pass by 0.84 / 1.12 and raises the first resonance by 1.6 +
    // 0.6 dB. The MT 15 cabinet must not change with it.
    p.hdCabSize = 2;
    e->setParams (p);
    EXPECT_EQ (e->lastHdCabSize, 2);
    EXPECT_DOUBLE_EQ (e->hdCab.spec.hpHz, kCabHD.hpHz * 0.84 / 1.12);
    EXPECT_DOUBLE_EQ (e->hdCab.spec.res1Db, kCabHD.res1Db + 1.6 + 0.6);
    EXPECT_EQ (e->mtCab.spec.hpHz, kCabMT.hpHz * 1.12);

    // Going back to size 0 must restore the exact base value, not a value rounded on the way
    // through the scaling.
    p.hdCabSize = 0;
    e->setParams (p);
    EXPECT_EQ (e->hdCab.spec.hpHz, kCabHD.hpHz);
}

TEST (KelmAmpEngineMapping, ParametersBeforeTheFirstPreparationAreFinite)
{
    // Models carry the construction-time rates, so nothing is computed with a rate of 0.
    KelmAmpEngine e;
    // Turning on every pedal makes setParams compute their coefficients, which are then checked
    // for finite values on an engine that was never prepared.
    Params p;
    p.tlOn = p.riotOn = p.ydOn = p.vizuvOn = p.tremOn = true;
    e.setParams (p);
    EXPECT_TRUE (std::isfinite (e.pedalboard.blueSky.lineGain[0]));
    EXPECT_TRUE (std::isfinite (e.pedalboard.timeline.lp1KL));
    EXPECT_TRUE (std::isfinite (e.pedalboard.riot.hpK) && e.pedalboard.riot.hpK > 0.0);
    EXPECT_TRUE (std::isfinite (CircuitTestAccess::voicing (e.hd15).b0));
    EXPECT_TRUE (std::isfinite (CircuitTestAccess::leadShelf (e.mt15).b0));
    EXPECT_GT (e.pedalboard.tremL.phaseInc, 0.0);
}
