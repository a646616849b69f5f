#pragma once

#include "BiquadTdf2.h"

#include <cstdint>

namespace kelm
{
// Cabinet body description: high-pass, five resonances (Hz, Q, dB), body low-pass and
// the corner of a fixed -9 dB notch.
struct CabSpec
{
    double hpHz, hpQ;
    double res1Hz, res1Q, res1Db;
    double res2Hz, res2Q, res2Db;
    double res3Hz, res3Q, res3Db;
    double res4Hz, res4Q, res4Db;
    double res5Hz, res5Q, res5Db;
    double lpHz;
    double notchHz;
};

// Native cabinets: the HD15's 1x12 and the MT15's 2x12.
inline constexpr CabSpec kCabHD { 78.0, 0.85,  105.0, 1.3, 3.5,  420.0, 1.0, -2.5,  1700.0, 1.1, 2.0,
                                  3100.0, 2.2, 3.5,  4300.0, 3.0, -3.0,  5600.0,  7600.0 };
inline constexpr CabSpec kCabMT { 72.0, 1.15,  118.0, 1.5, 3.0,  650.0, 0.9, -2.5,  2400.0, 1.4, 4.0,
                                  3600.0, 3.5, -2.5,  4800.0, 2.5, 2.5,  6000.0,  8200.0 };

// Rescales a cabinet from its native size `ref` to `size` (0 = 1x12, 1 = 2x12, 2 = 4x12;
// both clamped to 0..2).
CabSpec sizedCab (const CabSpec& spec, int size, int ref);

// A cabinet and the microphone in front of it, as a fixed chain of biquads at the host rate.
// `set` designs the filters; `process` runs one sample. `reset` brings the cabinet to the
// state preparation gives it (pass-through filters, SM57, stored arguments invalidated) and
// keeps `spec`. `setSpec` replaces the cabinet data in `spec` and forces the next `set` to recompute.
class Cab
{
public:
    enum Mic : int32_t { sm57 = 0, ribbon = 1, tlm103 = 2, mix = 3 };

    CabSpec spec = kCabHD;

    // Body, in processing order.
    BiquadTdf2 hp, res1, res2, res3, res4, res5, lp1, lp2, notch;
    // Microphone voicings: micBiquads[m][k] is biquad k of microphone m (SM57, Ribbon, TLM 103).
    BiquadTdf2 micBiquads[3][3];

    int32_t mic = sm57;

    // Arguments of the last `set`, for change detection (lastMic -1 forces a recompute).
    int32_t lastMic = -1;
    double lastPosition = -1.0;
    double lastLevels[3] = { 1e9, 1e9, 1e9 };

    double mixWeights[3] = { 1.0, 1.0, 1.0 };
    double mixNorm = 1.0 / 3.0;

    // fs: host rate; mic 0..3 (values outside are clamped); position 0..1;
    // levelsDb: SM57, Ribbon and TLM 103 levels in dB, used by the mix.
    void set (double fs, int mic, double position, const double* levelsDb);
    double process (double x) noexcept;

    void reset() noexcept;
    void setSpec (const CabSpec& newSpec) noexcept;
    // Zeroes every filter memory, keeping the coefficients.
    void clearState() noexcept;
};
} // namespace kelm
