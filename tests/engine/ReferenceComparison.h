#pragma once

// How close a render of the optimised engine must stay to the reference implementation:
// the difference at least 100 dB below the signal (RMS over the span) and no sample off by
// 1e-5 or more.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kelm::enginetest
{

constexpr double kMatchDb = -100.0;
constexpr double kMatchPeak = 1.0e-5;

inline void expectMatches (const std::vector<double>& a, const std::vector<double>& b, size_t from, size_t to,
                           const std::string& what, double peakLimit = kMatchPeak)
{
    double signal = 0.0, diff = 0.0, peak = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double d = a[i] - b[i];
        signal += b[i] * b[i];
        diff += d * d;
        peak = std::max (peak, std::abs (d));
    }
    ASSERT_GT (signal, 0.0) << what << ": the reference is silent";
    const double db = 10.0 * std::log10 (std::max (diff, 1.0e-300) / signal);
    EXPECT_LT (db, kMatchDb) << what;
    EXPECT_LT (peak, peakLimit) << what;
}

inline void expectMatches (const std::vector<double>& a, const std::vector<double>& b, const std::string& what)
{
    expectMatches (a, b, 0, std::min (a.size(), b.size()), what);
}

} // namespace kelm::enginetest
