#include "KelmAmpEngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>

using namespace kelm;
using namespace kelm::enginetest;

namespace
{

// Largest step between neighbouring output samples of either side from `from` on.
double largestStep (const Stereo& out, size_t from)
{
    double step = 0.0;
    for (const auto* side : { &out.l, &out.r })
        for (size_t i = from + 1; i < side->size(); ++i)
            step = std::max (step, std::abs ((*side)[i] - (*side)[i - 1]));
    return step;
}

} // namespace

// An absurd stretch of input (a huge sample, a burst) must not leave the amps silent or too
// loud: one second after normal playing returns, both outputs are within 3 dB of a render
// that never saw it. A long offset at or over the limit blocks the amps' first stages as the
// circuit does and takes longer.
TEST (AbsurdInput, OutputRecoversOnceNormalSignalReturns)
{
    constexpr double rate = 48000.0;
    constexpr size_t start = 24000; // half a second of playing first
    constexpr size_t second = 48000;
    const struct
    {
        const char* name;
        double value;
        size_t length;
        double recoverySeconds;
    } cases[] = {
        { "one sample of 9", 9.0, 1, 1.0 },
        { "one sample of 1e5", 1e5, 1, 1.0 },
        { "one sample of 1e10", 1e10, 1, 1.0 },
        { "one sample of 1e30", 1e30, 1, 1.0 },
        { "one sample of -1e300", -1e300, 1, 1.0 },
        { "10 ms burst of 1e30", 1e30, 480, 1.0 },
        { "one second of DC 10", 10.0, 48000, 2.5 },
    };

    // Compared over the half second that starts the recovery time after the input is normal
    // again.
    const Params p;
    const auto clean = guitar (rate, 4.5);
    const auto reference = render (*makeEngine (rate, p), clean, p);

    for (const auto& c : cases)
    {
        const size_t from = start + c.length + static_cast<size_t> (c.recoverySeconds * rate);
        const size_t to = from + second / 2;
        std::vector<double> x (clean.begin(), clean.begin() + static_cast<std::ptrdiff_t> (to));
        for (size_t i = start; i < start + c.length; ++i)
            x[i] = c.value;
        const auto out = render (*makeEngine (rate, p), x, p);

        for (const auto& [side, got, want] : { std::make_tuple ("left", &out.l, &reference.l),
                                               std::make_tuple ("right", &out.r, &reference.r) })
        {
            const double db = 20.0 * std::log10 (rms (*got, from, to) / rms (*want, from, to));
            EXPECT_LT (std::abs (db), 3.0) << c.name << ", " << side << " output off by " << db << " dB";
        }
    }
}

// A hot signal whose peaks rise just over the input limit is limited, not cut full of holes:
// the output of a sine at 9.0 moves no more abruptly than that of a sine at 7.9, just inside.
TEST (AbsurdInput, PeaksOverTheLimitAreLimitedNotNotched)
{
    constexpr double rate = 48000.0;
    const Params p;
    const size_t settle = 24000;

    const auto inside = render (*makeEngine (rate, p), sine (rate, 1.0, 110.0, 7.9), p);
    const auto over = render (*makeEngine (rate, p), sine (rate, 1.0, 110.0, 9.0), p);

    EXPECT_LT (largestStep (over, settle), 1.2 * largestStep (inside, settle));
}
