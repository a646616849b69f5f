#include "KelmAmpEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <tuple>

using namespace kelm;
using namespace kelm::enginetest;

// An absurd stretch of input (a huge sample, a burst, a long DC offset) must not leave the
// amps silent or too loud: one second after normal playing returns, both outputs are within
// 3 dB of a render that never saw it.
TEST (AbsurdInput, OutputRecoversWithinASecondOfNormalSignal)
{
    constexpr double rate = 48000.0;
    constexpr size_t start = 24000; // half a second of playing first
    constexpr size_t second = 48000;
    const struct
    {
        const char* name;
        double value;
        size_t length;
    } cases[] = {
        { "one sample of 1e5", 1e5, 1 },
        { "one sample of 1e10", 1e10, 1 },
        { "one sample of 1e30", 1e30, 1 },
        { "10 ms burst of 1e30", 1e30, 480 },
        { "one second of DC 10", 10.0, 48000 },
    };

    // Compared over the half second that starts one second after the input is normal again.
    const Params p;
    const auto clean = guitar (rate, 3.0);
    const auto reference = render (*makeEngine (rate, p), clean, p);

    for (const auto& c : cases)
    {
        const size_t from = start + c.length + second;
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
