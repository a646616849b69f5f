/*
 * Feeds each amp model (the up- and down-sampler pair, the half-band stage, the triode stage, the
 * power amp and the tone stack) a sine, then a short run of NaN, infinite or near-overflow input,
 * then the sine again. One test only requires finite output after a settling allowance. A second
 * requires the poisoned stateful models to match freshly prepared twins sample for sample. A third
 * checks that NaN knobs still give finite tone-stack coefficients.
 */
#include "AmpTestSpecs.h"
#include "Oversampling.h"
#include "tube/HalfBand2x.h"
#include "tube/PowerAmp.h"
#include "tube/ToneStack.h"
#include "tube/TriodeStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace kelm;
using namespace kelm::tube;

constexpr double kPi = 3.14159265358979323846;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// 1e308 and 1e300 are finite, but squaring or doubling them overflows, so they count as bad input
// alongside NaN and both infinities.
const double kBursts[] = { kNaN, kInf, -kInf, 1e300, -1e300, 1e308, -1e308 };

double signal (int i)
{
    // 0.013 cycles per sample is about 77 samples per cycle; the signal restarts at i = 0 in each
    // phase, so twins compared later see identical inputs.
    return 0.5 * std::sin (2.0 * kPi * 0.013 * i);
}

// Runs a model through a signal, a burst of one bad value, then the signal again, and checks that
// every output from `recoverAfter` samples after the burst is finite.
template <typename Model>
void survivesBursts (const char* name, Model makeModel, int recoverAfter)
{
    for (double bad : kBursts)
    {
        // A new model for each bad value, so leftovers from one burst cannot affect the next case.
        auto step = makeModel();
        for (int i = 0; i < 500; ++i)
            step (signal (i));
        // Forty bad samples in a row fill every short filter history with the bad value.
        for (int i = 0; i < 40; ++i)
            step (bad);
        for (int i = 0; i < 2000; ++i)
        {
            const double y = step (signal (i));
            // Before recoverAfter, the burst may still be leaving a delay line; from there on
            // every sample must be finite.
            if (i >= recoverAfter)
                ASSERT_TRUE (std::isfinite (y)) << name << " after " << bad << " at sample " << i;
        }
    }
}

TEST (NonFiniteInput, EveryModelRecovers)
{
    survivesBursts ("up/down", [] {
        // Each host sample becomes four sub-samples and back, so 64 host samples push 256 new
        // sub-samples through both filters.
        return [up = Upsampler{}, down = Decimator4x{}] (double x) mutable {
            double sub[4];
            up.process (x, sub);
            return down.process (sub);
        };
    }, 64); // both rings flushed

    survivesBursts ("half-band", [] {
        return [hb = HalfBand2x{}] (double x) mutable {
            // With an identity inner circuit, only the half-band pair's own history can carry the
            // burst.
            return hb.process (x, [] (double v) { return v; });
        };
    }, 30);

    // Run with the spec's cathode capacitor and with it set to zero, so both settings face the
    // bursts.
    for (double cCathode : { 4.7e-6, 0.0 })
        survivesBursts ("triode stage", [cCathode] {
            StageSpec spec = test::firstStageSpec();
            spec.cCathode = cCathode;
            TriodeStage stage;
            stage.prepare (spec, test::kCircuitRate);
            // A gain of 20 drives the stage hard, and recoverAfter 0 demands finite output from
            // the first sample after the burst.
            return [stage] (double x) mutable { return stage.process (20.0 * x, 1.0); };
        }, 0);

    for (bool sixL6 : { false, true })
        for (bool triode : { false, true })
            survivesBursts ("power amp", [sixL6, triode] {
                PowerAmp amp;
                amp.prepare (sixL6 ? test::sixL6Spec() : test::el84Spec(), test::kCircuitRate);
                amp.setTriodeMode (triode);
                amp.setPresence (0.5);
                return [amp] (double x) mutable { return amp.process (10.0 * x); };
            }, 0);

    survivesBursts ("tone stack", [] {
        TMBStack s;
        s.prepare (220e3, 1e6, 22e3, 33e3, 470e-12, 22e-9, 22e-9, test::kCircuitRate);
        s.set (0.5, 0.5, 0.5);
        return [s] (double x) mutable { return s.process (x); };
    }, 0);
}

TEST (NonFiniteInput, PoisonedStateRestartsFromRest)
{
    // After a NaN, infinite or absurdly large input the stateful models continue exactly as
    // freshly prepared ones would, instead of staying blocked while a huge state decays.
    for (double bad : kBursts)
    {
        // Each twin is prepared the same way but never sees the burst. ASSERT_EQ is exact, so the
        // poisoned model must return to the prepared state itself, not just decay toward it.
        TriodeStage stage, freshStage;
        stage.prepare (test::firstStageSpec(), test::kCircuitRate);
        freshStage.prepare (test::firstStageSpec(), test::kCircuitRate);
        PowerAmp amp, freshAmp;
        amp.prepare (test::el84Spec(), test::kCircuitRate);
        freshAmp.prepare (test::el84Spec(), test::kCircuitRate);
        TMBStack tone, freshTone;
        tone.prepare (220e3, 1e6, 22e3, 33e3, 470e-12, 22e-9, 22e-9, test::kCircuitRate);
        freshTone.prepare (220e3, 1e6, 22e3, 33e3, 470e-12, 22e-9, 22e-9, test::kCircuitRate);
        tone.set (0.3, 0.6, 0.9);
        freshTone.set (0.3, 0.6, 0.9);

        // 300 sine samples leave the poisoned models away from rest, while the twins stay
        // untouched.
        for (int i = 0; i < 300; ++i)
        {
            stage.process (signal (i), 1.0);
            amp.process (signal (i));
            tone.process (signal (i));
        }
        for (int i = 0; i < 3; ++i)
        {
            stage.process (bad, 1.0);
            amp.process (bad);
            tone.process (bad);
        }

        // The signal restarts at 0, which matches the first inputs the fresh twins ever see.
        for (int i = 0; i < 1000; ++i)
        {
            const double x = signal (i);
            ASSERT_EQ (stage.process (x, 1.0), freshStage.process (x, 1.0)) << bad << " at " << i;
            ASSERT_EQ (amp.process (x), freshAmp.process (x)) << bad << " at " << i;
            ASSERT_EQ (tone.process (x), freshTone.process (x)) << bad << " at " << i;
        }
    }
}

TEST (NonFiniteInput, NonFiniteKnobsStayInRange)
{
    TMBStack s;
    s.prepare (220e3, 1e6, 22e3, 33e3, 470e-12, 22e-9, 22e-9, test::kCircuitRate);
    // Only finiteness of the seven coefficients is checked, not their values.
    s.set (kNaN, kNaN, kNaN);
    for (double c : { s.b0, s.b1, s.b2, s.b3, s.a1, s.a2, s.a3 })
        EXPECT_TRUE (std::isfinite (c));
}

} // namespace
