#pragma once

#include "KelmAmpEngine.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace kelm::enginetest
{

// A plucked-string-like test signal: a new note every `noteSeconds`, eight decaying
// harmonics, peak around 0.3.
inline std::vector<double> guitar (double rate, double seconds, double noteSeconds = 0.5, double amp = 0.3)
{
    const double pi = 3.14159265358979323846;
    const double notes[] = { 82.41, 110.0, 146.83, 196.0, 246.94, 329.63 };
    std::vector<double> x (static_cast<size_t> (seconds * rate));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = static_cast<double> (i) / rate;
        const int note = static_cast<int> (t / noteSeconds);
        const double tn = t - note * noteSeconds;
        const double f = notes[note % 6];
        double v = 0.0;
        for (int h = 1; h <= 8; ++h)
            v += std::sin (2.0 * pi * f * h * tn) * std::exp (-tn * (2.0 + h)) / h;
        x[i] = amp * 0.6 * v;
    }
    return x;
}

inline std::vector<double> sine (double rate, double seconds, double freq, double amp)
{
    const double pi = 3.14159265358979323846;
    std::vector<double> x (static_cast<size_t> (seconds * rate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amp * std::sin (2.0 * pi * freq * static_cast<double> (i) / rate);
    return x;
}

struct Stereo
{
    std::vector<double> l, r;
};

// Engine prepared as the processor does it: routing flag, a record, then preparation.
template <typename Engine = KelmAmpEngine>
std::unique_ptr<Engine> makeEngine (double rate, const Params& p, bool trueStereo = false)
{
    auto e = std::make_unique<Engine>();
    e->trueStereo = trueStereo;
    e->setParams (p);
    e->prepare (rate);
    return e;
}

// Runs the engine as the processor does: host blocks of `block` samples, one setParams per
// block (from `paramsAt`, given the block's first sample), each block cut into chunks.
// `chunkAt` gives the chunk length to use next (clamped to 1..256 and to the block).
template <typename T = double, typename Engine = KelmAmpEngine>
Stereo render (Engine& e, const std::vector<double>& inL, const std::vector<double>* inR, int block,
               const std::function<Params (size_t)>& paramsAt, const std::function<int (size_t)>& chunkAt = {})
{
    const size_t n = inL.size();
    std::vector<T> l (n), r (n), ol (n), orr (n);
    for (size_t i = 0; i < n; ++i)
    {
        l[i] = static_cast<T> (inL[i]);
        r[i] = inR != nullptr ? static_cast<T> ((*inR)[i]) : T (0);
    }
    for (size_t start = 0; start < n; start += static_cast<size_t> (block))
    {
        if (paramsAt)
            e.setParams (paramsAt (start));
        const size_t end = std::min (n, start + static_cast<size_t> (block));
        for (size_t pos = start; pos < end;)
        {
            int m = chunkAt ? chunkAt (pos) : 256;
            m = std::max (1, std::min ({ m, 256, static_cast<int> (end - pos) }));
            e.process (l.data() + pos, inR != nullptr ? r.data() + pos : static_cast<const T*> (nullptr),
                       ol.data() + pos, orr.data() + pos, m, [] (double*, double*, int) {});
            pos += static_cast<size_t> (m);
        }
    }
    Stereo out;
    out.l.assign (ol.begin(), ol.end());
    out.r.assign (orr.begin(), orr.end());
    return out;
}

template <typename Engine>
Stereo render (Engine& e, const std::vector<double>& inL, const Params& p)
{
    return render (e, inL, nullptr, 512, [&p] (size_t) { return p; });
}

inline double rms (const std::vector<double>& x, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += x[i] * x[i];
    return std::sqrt (s / static_cast<double> (to - from));
}

inline double maxAbs (const std::vector<double>& x, size_t from, size_t to)
{
    double m = 0.0;
    for (size_t i = from; i < to; ++i)
        m = std::max (m, std::abs (x[i]));
    return m;
}

// FNV-1a over the bit patterns of the samples.
inline uint64_t fnv (const std::vector<double>& a, const std::vector<double>& b)
{
    uint64_t h = 1469598103934665603ull;
    for (const auto* v : { &a, &b })
        for (double x : *v)
        {
            uint64_t bits;
            std::memcpy (&bits, &x, sizeof bits);
            for (int k = 0; k < 8; ++k)
            {
                h ^= (bits >> (8 * k)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

// Every pedal on, the MT 15 on its Lead channel with overdrive.
inline Params everythingOn()
{
    Params p;
    p.riotOn = p.ydOn = p.vizuvOn = p.tremOn = p.tlOn = p.bsOn = true;
    p.mtChannel = 1;
    p.mtOverdrive = true;
    return p;
}

} // namespace kelm::enginetest
