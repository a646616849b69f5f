// Cost of one step of the valve models, the tone stack and the rate-change filters.
// Each benchmark iteration is one step at the circuit rate (filters: one host sample).

#include "../tests/engine/AmpTestSpecs.h"
#include "Oversampling.h"
#include "tube/HalfBand2x.h"
#include "tube/PowerAmp.h"
#include "tube/ToneStack.h"
#include "tube/TriodeStage.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

using namespace kelm;
using namespace kelm::tube;

// 4096 samples of a 220 Hz sine at the circuit rate, scaled to amplitude.
std::vector<double> sine (double amplitude)
{
    // The length is a power of two, so the loops below can wrap their index with a mask instead of
    // a comparison.
    std::vector<double> v (4096);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = amplitude * std::sin (2.0 * 3.14159265358979323846 * 220.0 * (double) i / test::kCircuitRate);
    return v;
}

void BM_TriodeStage (benchmark::State& state)
{
    StageSpec spec = test::firstStageSpec();
    // A nonzero "bypassed" argument gives the stage a 4.7 µF cathode capacitor; zero leaves it
    // without one.
    spec.cCathode = state.range (0) != 0 ? 4.7e-6 : 0.0;
    TriodeStage stage;
    stage.prepare (spec, test::kCircuitRate);
    const auto in = sine (2.0);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (stage.process (in[i], 0.98));
        // Masking with 4095 wraps the index inside the 4096 samples, for example 4095 + 1 = 4096
        // becomes 0.
        i = (i + 1) & 4095;
    }
}
BENCHMARK (BM_TriodeStage)->ArgName ("bypassed")->Arg (1)->Arg (0);

void BM_PowerAmp (benchmark::State& state)
{
    PowerAmp amp;
    // A nonzero first argument selects the 6L6 spec, zero the EL84 spec.
    amp.prepare (state.range (0) != 0 ? test::sixL6Spec() : test::el84Spec(), test::kCircuitRate);
    amp.setTriodeMode (state.range (1) != 0);
    // Presence sits at half the chosen spec's maximum, so both valve specs are timed at a
    // comparable setting.
    amp.setPresence (0.5 * amp.spec().presenceMax);
    // The drive argument is tenths of the input amplitude: 3 gives a 0.3 sine, 30 gives 3.0.
    const auto in = sine (state.range (2) / 10.0);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (amp.process (in[i]));
        i = (i + 1) & 4095;
    }
}
// The EL84 runs at low and high drive; at high drive, both valves also run in triode mode.
BENCHMARK (BM_PowerAmp)
    ->ArgNames ({ "6L6", "triode", "drive_x10" })
    ->Args ({ 0, 0, 3 })
    ->Args ({ 0, 0, 30 })
    ->Args ({ 0, 1, 30 })
    ->Args ({ 1, 0, 30 })
    ->Args ({ 1, 1, 30 });

void BM_ToneStack (benchmark::State& state)
{
    TMBStack tone;
    tone.prepare (220e3, 1e6, 22e3, 33e3, 470e-12, 22e-9, 22e-9, test::kCircuitRate);
    tone.set (0.5, 0.5, 0.5);
    const auto in = sine (1.0);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (tone.process (in[i]));
        i = (i + 1) & 4095;
    }
}
BENCHMARK (BM_ToneStack);

void BM_Upsampler (benchmark::State& state)
{
    Upsampler up;
    const auto in = sine (0.5);
    // The upsampler fills all four slots of this array for each host sample.
    double sub[4];
    size_t i = 0;
    for (auto _ : state)
    {
        up.process (in[i], sub);
        benchmark::DoNotOptimize (sub);
        i = (i + 1) & 4095;
    }
}
BENCHMARK (BM_Upsampler);

void BM_Decimator (benchmark::State& state)
{
    Decimator4x down;
    const auto in = sine (0.5);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (down.process (&in[i]));
        i = (i + 4) & 4091;
    }
}
BENCHMARK (BM_Decimator);

// One 4x sub-sample through the two-times step around an identity circuit.
void BM_HalfBand2x (benchmark::State& state)
{
    HalfBand2x hb;
    const auto in = sine (0.5);
    size_t i = 0;
    for (auto _ : state)
    {
        // The identity lambda stands where the circuit would run, so only the two-times step
        // itself is timed.
        benchmark::DoNotOptimize (hb.process (in[i], [] (double v) { return v; }));
        i = (i + 1) & 4095;
    }
}
BENCHMARK (BM_HalfBand2x);

} // namespace
