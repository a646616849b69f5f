#pragma once

#include "Params.h"

#include <algorithm>
#include <cmath>

namespace kelm
{

// The whole signal path of the plug-in. The processor prepares it, applies one parameter
// record per host block and runs it over chunks of at most 256 samples.
class KelmAmpEngine
{
public:
    static constexpr int kMaxChunk = 256;

    double peakHd = 0.0;
    double peakMt = 0.0;
    bool trueStereo = false;
    double sampleRate = 48000.0;
    Params params;

    double matchGainHd = 1.0;
    double matchGainMt = 1.0;

    double hdBlock[kMaxChunk] = {};
    double mtBlock[kMaxChunk] = {};

    double irMakeupHd = 1.0;
    double irMakeupMt = 1.0;

    void prepare (double newSampleRate);
    void setParams (const Params& p);

    // 36 while the circuits run at eight times the host rate (four times the rate below
    // 300 kHz), else 32.
    int getLatencySamples() const;

    // Runs one chunk. inR may be null (one input channel). All input is read before any
    // output is written, so the output may alias the input. irHook (double* hd, double* mt,
    // int n) is called at most once, after the cabinets, when either side uses an impulse
    // response; it replaces in place the block of each side whose flag is set.
    template <typename T, typename Hook>
    void process (const T* inL, const T* inR, T* outL, T* outR, int n, Hook&& irHook)
    {
        if (n <= 0)
        {
            peakHd = peakMt = 0.0;
            return;
        }
        n = std::min (n, kMaxChunk);

        // Signal path not wired yet: the sides stay silent.
        (void) inL;
        (void) inR;
        std::fill (hdBlock, hdBlock + n, 0.0);
        std::fill (mtBlock, mtBlock + n, 0.0);

        if (params.hdIr || params.mtIr)
            irHook (hdBlock, mtBlock, n);

        double pl = 0.0, pr = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double l = hdBlock[i] * matchGainHd;
            const double r = mtBlock[i] * matchGainMt;
            pl = std::max (pl, std::abs (l));
            pr = std::max (pr, std::abs (r));
            outL[i] = static_cast<T> (l);
            outR[i] = static_cast<T> (r);
        }
        peakHd = pl;
        peakMt = pr;
    }
};

} // namespace kelm
