// The optimised engine against the reference implementation of the valve models and amps
// (tests/engine/reference): the same settings and input must give the same sound, apart from
// rounding-level differences.

#include "FactoryProgramParams.h"
#include "KelmAmpEngineTestSupport.h"
#include "ReferenceComparison.h"
#include "ReferenceEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kelm;
using namespace kelm::enginetest;

namespace
{
// Exponential sine sweep from 40 Hz to 12 kHz.
std::vector<double> sweep (double rate, double seconds, double amp)
{
    const double pi = 3.14159265358979323846;
    const double f0 = 40.0, f1 = 12000.0;
    const double k = std::log (f1 / f0) / seconds;
    std::vector<double> x (static_cast<size_t> (seconds * rate));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double> (i) / rate;
        x[i] = amp * std::sin (2.0 * pi * f0 * (std::exp (k * t) - 1.0) / k);
    }
    return x;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr double kSegment = 0.08; // the sanitizer build runs the same table on shorter signals
#else
constexpr double kSegment = 0.25;
#endif
} // namespace

TEST (ReferenceComparison, FactoryProgramsMatchTheReference)
{
    // Every program once, the three rates and both routings spread over the table.
    const struct
    {
        int program;
        double rate;
        bool trueStereo;
    } cases[] = {
        { 0, 48000.0, false }, { 1, 44100.0, true }, { 2, 96000.0, false }, { 3, 48000.0, true },
        { 4, 44100.0, false }, { 5, 96000.0, true }, { 6, 48000.0, false }, { 7, 44100.0, true },
    };

    for (const auto& c : cases)
    {
        const Params p = factoryProgram (c.program);

        // A guitar-like signal, a sweep and the guitar again around -30 dBFS, one after the
        // other; the right input of the true-stereo build gets a shifted, softer copy.
        const auto segments = { guitar (c.rate, kSegment, 0.1), sweep (c.rate, kSegment, 0.3),
                                guitar (c.rate, kSegment, 0.1, 0.032) };
        std::vector<double> in;
        for (const auto& s : segments)
            in.insert (in.end(), s.begin(), s.end());
        std::vector<double> inR (in.size());
        for (size_t i = 0; i < in.size(); ++i)
            inR[i] = 0.6 * in[(i + 997) % in.size()];

        auto live = makeEngine (c.rate, p, c.trueStereo);
        auto ref = makeEngine<reference::KelmAmpEngine> (c.rate, p, c.trueStereo);
        const auto paramsAt = [&p] (size_t) { return p; };
        const auto a = render (*live, in, &inR, 512, paramsAt);
        const auto b = render (*ref, in, &inR, 512, paramsAt);

        const size_t n = static_cast<size_t> (kSegment * c.rate);
        const char* names[] = { "guitar", "sweep", "quiet guitar" };
        for (size_t s = 0; s < 3; ++s)
        {
            const std::string what = "program " + std::to_string (c.program) + " at "
                                   + std::to_string (static_cast<int> (c.rate)) + (c.trueStereo ? " stereo, " : " mono, ")
                                   + names[s];
            expectMatches (a.l, b.l, s * n, (s + 1) * n, what + ", left");
            expectMatches (a.r, b.r, s * n, (s + 1) * n, what + ", right");
        }
    }
}
