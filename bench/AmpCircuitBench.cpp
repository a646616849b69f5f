// Cost of the two amp circuits per host sample: four 4x sub-samples, each with
// the circuit's 2x step when its factor is 2 (host rates below 75 kHz).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "HD15Circuit.h"
#include "MT15Circuit.h"

namespace
{

// One second of a guitar-like test signal at the host rate, already at 4x
// density: a decaying 110 Hz note with a few overtones, peaking near 0.3 V.
std::vector<double> testSignal (double rate4x)
{
    std::vector<double> x (static_cast<size_t> (rate4x));
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double> (i) / rate4x;
        const double env = 0.3 * std::exp (-3.0 * t);
        x[i] = env * (std::sin (2 * pi * 110 * t) + 0.5 * std::sin (2 * pi * 220 * t) + 0.25 * std::sin (2 * pi * 330 * t));
    }
    return x;
}

enum Mode { clean = 0, lead = 1, leadOverdrive = 2 };

void BM_MT15 (benchmark::State& state)
{
    const double host = static_cast<double> (state.range (0));
    const auto mode = static_cast<Mode> (state.range (1));
    kelm::MT15Circuit::Controls c;
    c.channel = mode == clean ? 0 : 1;
    c.overdrive = mode == leadOverdrive;
    c.gain = 7.0;
    kelm::MT15Circuit amp;
    amp.setControls (c);
    amp.prepare (host);
    amp.setControls (c);
    const std::vector<double> x = testSignal (4.0 * host);

    size_t i = 0;
    double sink = 0.0;
    for (auto _ : state)
    {
        for (int sub = 0; sub < 4; ++sub)
        {
            const double in = x[i];
            i = i + 1 == x.size() ? 0 : i + 1;
            sink += amp.process (in);
        }
    }
    benchmark::DoNotOptimize (sink);
    state.SetItemsProcessed (state.iterations());
}

void BM_HD15 (benchmark::State& state)
{
    const double host = static_cast<double> (state.range (0));
    kelm::HD15Circuit::Controls c;
    c.drive = static_cast<double> (state.range (1));
    kelm::HD15Circuit amp;
    amp.setControls (c);
    amp.prepare (host);
    amp.setControls (c);
    const std::vector<double> x = testSignal (4.0 * host);

    size_t i = 0;
    double sink = 0.0;
    for (auto _ : state)
    {
        for (int sub = 0; sub < 4; ++sub)
        {
            sink += amp.process (x[i]);
            i = i + 1 == x.size() ? 0 : i + 1;
        }
    }
    benchmark::DoNotOptimize (sink);
    state.SetItemsProcessed (state.iterations());
}

} // namespace

// Arguments: host rate, channel mode (0 Clean, 1 Lead, 2 Lead with overdrive).
BENCHMARK (BM_MT15)->ArgsProduct ({ { 48000, 96000 }, { clean, lead, leadOverdrive } });
// Arguments: host rate, drive knob.
BENCHMARK (BM_HD15)->ArgsProduct ({ { 48000, 96000 }, { 3, 10 } });
