/*
 * Implements the cabinet: it rescales a spec by size, designs the filters from the mic, position
 * and mix levels, and runs the per-sample chain. set redesigns the filters only when its inputs
 * differ from the previous call. reset and setSpec force the next set to redesign. process runs
 * high-pass, five peaks, two low-passes and a notch, then one mic's three filters or all three
 * blended.
 */
#include "Cab.h"

#include <algorithm>
#include <cmath>

namespace kelm
{
namespace
{
// Per-size factors, indexed 0 to 2. sizedCab divides by the ref entry, so a spec tuned at ref is
// unchanged at that size.
constexpr double kSizeHp[3] = { 1.12, 1.0, 0.84 };
constexpr double kSizeRes[3] = { 1.12, 1.0, 0.8 };
constexpr double kSizeResG[3] = { -0.6, 0.0, 1.6 };
constexpr double kSizeLp[3] = { 1.05, 1.0, 0.92 };
constexpr double kSizeLowMid[3] = { -0.8, 0.0, 1.2 };

int clampSize (int s) { return std::clamp (s, 0, 2); }
} // namespace

CabSpec sizedCab (const CabSpec& spec, int size, int ref)
{
    const int s = clampSize (size), r = clampSize (ref);
    CabSpec out = spec;
    // Example: with ref 1 and size 2, the high-pass corner becomes 0.84 of the spec's.
    out.hpHz = spec.hpHz * kSizeHp[s] / kSizeHp[r];
    out.res1Hz = spec.res1Hz * kSizeRes[s] / kSizeRes[r];
    out.res1Db = spec.res1Db + kSizeResG[s] - kSizeResG[r];
    out.res2Db = spec.res2Db + kSizeLowMid[s] - kSizeLowMid[r];
    out.lpHz = spec.lpHz * kSizeLp[s] / kSizeLp[r];
    return out;
}

void Cab::set (double fs, int newMic, double position, const double* levelsDb)
{
    newMic = std::clamp (newMic, 0, 3);
    // The comparison is exact, so only identical inputs skip the redesign.
    if (newMic == lastMic && position == lastPosition && levelsDb[0] == lastLevels[0]
        && levelsDb[1] == lastLevels[1] && levelsDb[2] == lastLevels[2])
        return;

    lastMic = newMic;
    lastPosition = position;
    for (int i = 0; i < 3; ++i)
        lastLevels[i] = levelsDb[i];

    const CabSpec& c = spec;
    hp.setHighPass (c.hpHz, c.hpQ, fs);
    res1.setPeaking (c.res1Hz, c.res1Q, c.res1Db + position, fs);
    res2.setPeaking (c.res2Hz, c.res2Q, c.res2Db, fs);
    res3.setPeaking (c.res3Hz, c.res3Q, c.res3Db, fs);
    res4.setPeaking (c.res4Hz, c.res4Q, c.res4Db, fs);
    res5.setPeaking (c.res5Hz, c.res5Q, c.res5Db, fs);
    // Position 0 puts lp1 at 1.3 times the spec's corner and position 1 puts it at 0.65 times. lp2
    // sits 15 percent above lp1.
    const double lpHz = (1.3 - 0.65 * position) * c.lpHz;
    lp1.setLowPass (lpHz, 0.75, fs);
    lp2.setLowPass (1.15 * lpHz, 1.1, fs);
    notch.setPeaking (c.notchHz, 4.0, -9.0, fs);

    // p runs from 3 at position 0 to -2 at position 1. At position 0 the SM57 peak is 2.5 + 1.5 =
    // 4 dB.
    const double p = 3.0 - 5.0 * position;
    micBiquads[sm57][0].setPeaking (5200.0, 1.2, 2.5 + 0.5 * p, fs);
    micBiquads[sm57][1].setLowShelf (160.0, -1.5, fs);
    micBiquads[sm57][2].setHighShelf (9000.0, 0.0, fs);
    micBiquads[ribbon][0].setPeaking (4500.0, 1.0, 0.3 * p, fs);
    micBiquads[ribbon][1].setLowShelf (220.0, 2.5, fs);
    micBiquads[ribbon][2].setHighShelf (2800.0, -6.0, fs);
    micBiquads[tlm103][0].setPeaking (7000.0, 0.8, 2.5 + 0.4 * p, fs);
    micBiquads[tlm103][1].setLowShelf (150.0, 1.5, fs);
    micBiquads[tlm103][2].setHighShelf (10000.0, 2.0, fs);

    mic = newMic;
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        // Levels at or below -59.5 dB count as off. The weights are normalised only when their sum
        // exceeds 1: two mics at 0 dB get 1/2 each, while a lone mic at -6 dB keeps about 0.5.
        mixWeights[i] = levelsDb[i] <= -59.5 ? 0.0 : std::pow (10.0, levelsDb[i] / 20.0);
        sum += mixWeights[i];
    }
    mixNorm = 1.0 / std::max (sum, 1.0);
}

double Cab::process (double x) noexcept
{
    double h = hp.process (x);
    h = res1.process (h);
    h = res2.process (h);
    h = res3.process (h);
    h = res4.process (h);
    h = res5.process (h);
    h = lp1.process (h);
    h = lp2.process (h);
    h = notch.process (h);

    double y;
    // In the mix setting all three mic chains run every sample, and their outputs are weighted.
    if (mic == mix)
    {
        double out[3];
        for (int m = 0; m < 3; ++m)
            out[m] = micBiquads[m][2].process (micBiquads[m][1].process (micBiquads[m][0].process (h)));
        y = (mixWeights[0] * out[0] + mixWeights[1] * out[1] + mixWeights[2] * out[2]) * mixNorm;
    }
    else
    {
        BiquadTdf2* chain = micBiquads[mic];
        y = chain[2].process (chain[1].process (chain[0].process (h)));
    }

    // A non-finite sample would otherwise stay in the filter memories for good.
    if (! std::isfinite (y))
    {
        clearState();
        return 0.0;
    }
    return y;
}

void Cab::reset() noexcept
{
    for (BiquadTdf2* b : { &hp, &res1, &res2, &res3, &res4, &res5, &lp1, &lp2, &notch })
        b->makePassThrough();
    for (auto& chain : micBiquads)
        for (auto& b : chain)
            b.makePassThrough();
    mic = sm57;
    for (double& w : mixWeights)
        w = 1.0;
    mixNorm = 1.0 / 3.0;
    // These are values that no real input matches, so the next set redesigns everything.
    lastMic = -1;
    lastPosition = -1.0;
    for (double& l : lastLevels)
        l = 1e9;
}

void Cab::setSpec (const CabSpec& newSpec) noexcept
{
    spec = newSpec;
    lastMic = -1;
}

void Cab::clearState() noexcept
{
    for (BiquadTdf2* b : { &hp, &res1, &res2, &res3, &res4, &res5, &lp1, &lp2, &notch })
        b->clear();
    for (auto& chain : micBiquads)
        for (auto& b : chain)
            b.clear();
}
} // namespace kelm
