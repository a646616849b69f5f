#pragma once

#include "Cab.h"
#include "HD15Circuit.h"
#include "MT15Circuit.h"
#include "NoiseGate.h"
#include "Oversampling.h"
#include "Params.h"
#include "Pedalboard.h"
#include "Smoother.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kelm
{

// The whole signal path of the plug-in. The processor prepares it, applies one parameter
// record per host block and runs it over chunks of at most 256 samples.
class KelmAmpEngine
{
public:
    static constexpr int kMaxChunk = 256;

    // Level-match measure weights: the fixed trims of the two sides (-1.5 dB and -8 dB).
    static constexpr double kWeightHd = 0.8413951416451951;
    static constexpr double kWeightMt = 0.3981071705534972;

    KelmAmpEngine();

    double peakHd = 0.0;
    double peakMt = 0.0;
    bool trueStereo = false;
    double sampleRate = 48000.0;
    Params params;

    NoiseGate gateL;
    Upsampler upsamplerL, upsamplerR;
    Decimator4x decimatorHd, decimatorMt;
    NoiseGate gateR;
    MT15Circuit mt15;
    HD15Circuit hd15;
    Pedalboard pedalboard;
    Cab hdCab, mtCab;
    int32_t lastHdCabSize = 0;
    int32_t lastMtCabSize = 0;

    // Level match: the energy above a 150 Hz one-pole low-pass of each side, measured over
    // windows of 256 host samples and smoothed with a 2 s time constant, decides two gains
    // that lower the louder side and raise the quieter one by half the difference each.
    double matchLpCoefHd = 0.0, matchMeanHd = 0.0;
    double matchLpCoefMt = 0.0, matchMeanMt = 0.0;
    double matchEnergyHd = 0.0, matchEnergyMt = 0.0;
    double matchEnergyCoef = 0.0;
    double matchCurrentHd = 1.0, matchGainHd = 1.0, matchGlideCoefHd = 0.0;
    double matchCurrentMt = 1.0, matchGainMt = 1.0, matchGlideCoefMt = 0.0;
    double matchSumHd = 0.0, matchSumMt = 0.0;
    int32_t matchCount = 0;
    int32_t matchWindow = 256;

    Smoother inputGainSmoother, hdLevelSmoother, mtLevelSmoother, outputGainSmoother, widthSmoother,
        hdPolaritySmoother, mtPolaritySmoother;

    double hdBlock[kMaxChunk] = {};
    double mtBlock[kMaxChunk] = {};

    double irMakeupHd = 1.0;
    double irMakeupMt = 1.0;

    // Resets every signal state and recomputes everything that depends on the rate. The
    // processor sets trueStereo and applies a record with setParams first.
    void prepare (double newSampleRate);
    void setParams (const Params& p);

    // Longest tail reported to a host, in seconds.
    static constexpr double kMaxTailSeconds = 120.0;

    // How long the output can keep sounding after the input stops, for a parameter record as
    // the processor reads it (before the "both" offsets): the amps' own release, then the
    // Timeline's repeats and the BlueSky tail until even the louder amp's small-signal gain
    // leaves them below -60 dB full scale. At most kMaxTailSeconds.
    static double tailSeconds (const Params& p);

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

        double left[kMaxChunk], right[kMaxChunk];
        for (int i = 0; i < n; ++i)
            left[i] = limitInput (static_cast<double> (inL[i]));
        if (inR != nullptr)
            for (int i = 0; i < n; ++i)
                right[i] = limitInput (static_cast<double> (inR[i]));

        renderSides (left, inR != nullptr ? right : nullptr, n);

        if (params.hdIr || params.mtIr)
            irHook (hdBlock, mtBlock, n);

        renderOutput (left, right, n);

        for (int i = 0; i < n; ++i)
        {
            outL[i] = static_cast<T> (left[i]);
            outR[i] = static_cast<T> (right[i]);
        }
    }

    // Largest input sample magnitude the engine takes in: 18 dB over full scale, far above
    // anything an instrument or interface delivers. Larger samples are limited to it, so a hot
    // signal is clipped rather than cut full of holes and an absurd value (1e30, say) cannot
    // flood the reverb and the valve stages; NaN and infinity enter as silence.
    static constexpr double kInputLimit = 8.0;

private:
    static double limitInput (double x)
    {
        return std::isfinite (x) ? std::clamp (x, -kInputLimit, kInputLimit) : 0.0;
    }

    // Below this side level an amp that has been switched off stops its circuit.
    static constexpr double kRunFloor = 1.0e-6;

    // Input gain, routing, gates, four-times pedals and circuits, decimation and the cabinet
    // stage: fills hdBlock and mtBlock.
    void renderSides (const double* inL, const double* inR, int n);
    // Level match, side levels, polarity, width and output gain; writes the two outputs.
    void renderOutput (double* outL, double* outR, int n);

    void setModelRates (double hostRate);
    void updateLevelMatch();
    void applyCabinets();
    void computeMakeupGains();

    // The record as last handed in, before the "both" offsets: preparation applies it again.
    Params lastRecord;
};

} // namespace kelm
