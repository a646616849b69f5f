// Bit-exactness guard for the valve models, tone stack, rate-change filters and the
// two amp circuits: fixed deterministic signals are rendered and the raw bits of every
// output sample are hashed (FNV-1a 64). The valve models and amps are hashed through their
// reference implementation (tests/engine/reference), and the optimised live code must match
// that render within rounding. A deliberate change of the sound must record new hashes
// (print them with KELM_PRINT_GOLDEN=1 in the environment).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "AmpTestSpecs.h"
#include "ReferenceComparison.h"
#include "ReferenceHD15Circuit.h"
#include "ReferenceHalfBand2x.h"
#include "ReferenceOversampling.h"
#include "ReferenceMT15Circuit.h"
#include "HD15Circuit.h"
#include "MT15Circuit.h"
#include "Oversampling.h"
#include "tube/HalfBand2x.h"
#include "tube/PowerAmp.h"
#include "tube/ToneStack.h"
#include "tube/TriodeStage.h"

using namespace kelm;

namespace
{

struct Fnv
{
    uint64_t h = 14695981039346656037ull;

    void add (double v)
    {
        uint64_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        for (int i = 0; i < 8; ++i)
        {
            h ^= (bits >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
};

// Decaying plucks of three partials, retriggered every quarter second, plus a little
// noise from a fixed linear congruential generator; peak near `level`.
class Pluck
{
public:
    Pluck (double rate, double level) : rate_ (rate), level_ (level) {}

    double next()
    {
        const double pi = 3.14159265358979323846;
        const double t = n_ / rate_;
        const int64_t period = static_cast<int64_t> (rate_ / 4.0);
        const double tn = static_cast<double> (n_ % period) / rate_;
        ++n_;
        seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
        const double noise = static_cast<double> (seed_ >> 11) / 9007199254740992.0 * 2.0 - 1.0;
        const double tone = std::sin (2.0 * pi * 110.0 * t) + 0.5 * std::sin (2.0 * pi * 233.0 * t)
                          + 0.3 * std::sin (2.0 * pi * 1370.0 * t);
        return level_ * (0.55 * std::exp (-6.0 * tn) * tone + 0.04 * noise);
    }

private:
    double rate_;
    double level_;
    int64_t n_ = 0;
    uint64_t seed_ = 0x2545f4914f6cdd1dull;
};

// Runs `step` over `seconds` at each level in turn (the object keeps its state between
// the levels; `between` runs before every level after the first) and returns every output.
std::vector<double> render (double rate, double seconds, std::vector<double> levels,
                            const std::function<double (double)>& step,
                            const std::function<void (size_t)>& between = {})
{
    std::vector<double> out;
    const int n = static_cast<int> (seconds * rate);
    for (size_t k = 0; k < levels.size(); ++k)
    {
        if (k > 0 && between)
            between (k);
        Pluck p (rate, levels[k]);
        for (int i = 0; i < n; ++i)
            out.push_back (step (p.next()));
    }
    return out;
}

uint64_t hashOf (const std::vector<double>& v)
{
    Fnv f;
    for (double x : v)
        f.add (x);
    return f.h;
}

// The live models and their reference differ only in how a few settings are written.
namespace ref = kelm::reference;

void setPresence (ref::tube::PowerAmp& a, double share) { a.presence = share * a.spec.presenceMax; }
void setTriode (ref::tube::PowerAmp& a, bool on) { a.triodeMode = on; }
double mt15Step (ref::MT15Circuit& m, double x)
{
    if (m.factor == 2)
        return m.halfBand.process (x, [&m] (double s) { return m.tick (s); });
    return m.tick (x);
}

void setPresence (tube::PowerAmp& a, double share) { a.setPresence (share * a.spec().presenceMax); }
void setTriode (tube::PowerAmp& a, bool on) { a.setTriodeMode (on); }
double mt15Step (MT15Circuit& m, double x) { return m.process (x); }

// Where the reference's own primary solve is left unconverged (an abrupt swing of hundreds of
// volts within one step at the extreme levels below), it is no reference: the live code is
// compared with it up to the first such step.
constexpr double kUnconverged = 1.0e-3;
// Largest sample difference allowed here: these renders include restarts from idle into a
// running signal, where the reference's feedback loop stops at its own 1e-4 V tolerance.
constexpr double kModelPeak = 1.0e-4;
bool converged (const ref::tube::PowerAmp& a) { return ! (a.solveResidual >= kUnconverged); } // a poisoned step is no solve failure
bool converged (const ref::HD15Circuit& c) { return converged (c.power); }
bool converged (const ref::MT15Circuit& c) { return converged (c.power); }
template <typename T>
bool converged (const T&) { return true; }

// Index of the first output after which `amp` was found unconverged (the length so far).
template <typename T>
void noteConvergence (const T& amp, const std::vector<double>& out, size_t& firstUnconverged)
{
    if (firstUnconverged == SIZE_MAX && ! converged (amp))
        firstUnconverged = out.empty() ? 0 : out.size() - 1;
}

// A case renders through the reference (whose bits must keep the recorded hash) and, for
// the valve models and amps, through the live code, which must match the reference.
struct Case
{
    std::string name;
    uint64_t expected;
    std::function<std::vector<double> (size_t&)> reference;
    std::function<std::vector<double> (size_t&)> live = {};
};

void check (const std::vector<Case>& cases)
{
    const bool print = std::getenv ("KELM_PRINT_GOLDEN") != nullptr;
    for (const auto& c : cases)
    {
        size_t firstUnconverged = SIZE_MAX, unused = SIZE_MAX;
        const auto expected = c.reference (firstUnconverged);
        const uint64_t h = hashOf (expected);
        if (print)
            std::printf ("{ \"%s\", 0x%016llxull },\n", c.name.c_str(), static_cast<unsigned long long> (h));
        EXPECT_EQ (h, c.expected) << c.name;
        if (c.live)
        {
            const auto got = c.live (unused);
            ASSERT_EQ (got.size(), expected.size()) << c.name;
            const size_t n = std::min (expected.size(), firstUnconverged);
            ASSERT_GT (n, expected.size() / 4) << c.name << ": the reference leaves its solve unconverged early";
            enginetest::expectMatches (got, expected, 0, n, c.name, kModelPeak);
        }
    }
}

constexpr double kRate = test::kCircuitRate;   // eight times 48 kHz
constexpr double kRate441 = 8.0 * 44100.0;

// Power amp: EL84 (cathode bias) and 6L6 (fixed bias); pentode and triode mode; a switch
// to and from the reduced supply; a quiet and a heavily overdriven level.
template <typename Amp>
std::vector<double> powerAmpRun (bool sixL6, bool triode, bool reduced, double rate, size_t& fu)
{
    size_t steps = 0;
    Amp amp;
    amp.prepare (sixL6 ? test::sixL6Spec() : test::el84Spec(), rate);
    setTriode (amp, triode);
    setPresence (amp, 0.4);
    return render (rate, 0.3, { 0.4, 40.0, 3.0 }, [&] (double x) {
                       const double y = amp.process (x);
                       if (fu == SIZE_MAX && ! converged (amp))
                           fu = steps;
                       ++steps;
                       return y;
                   },
                   [&] (size_t k) {
                       if (reduced)
                           amp.setReducedPower (k == 1);
                       setPresence (amp, k == 1 ? 0.9 : 0.1);
                   });
}

Case powerAmpCase (const char* name, uint64_t expected, bool sixL6, bool triode, bool reduced, double rate)
{
    return { name, expected, [=] (size_t& fu) { return powerAmpRun<ref::tube::PowerAmp> (sixL6, triode, reduced, rate, fu); },
             [=] (size_t& fu) { return powerAmpRun<tube::PowerAmp> (sixL6, triode, reduced, rate, fu); } };
}

template <typename Stage>
std::vector<double> triodeRun (bool bypassed, double supply, double rate)
{
    tube::StageSpec spec = test::firstStageSpec();
    spec.cCathode = bypassed ? 4.7e-6 : 0.0;
    Stage stage;
    stage.prepare (spec, rate);
    return render (rate, 0.25, { 0.3, 25.0 }, [&] (double x) { return stage.process (x, supply); },
                   [&] (size_t) {
                       if (bypassed)
                           stage.setCathodeCapacitor (0.68e-6);
                   });
}

Case triodeCase (const char* name, uint64_t expected, bool bypassed, double supply, double rate)
{
    return { name, expected, [=] (size_t&) { return triodeRun<ref::tube::TriodeStage> (bypassed, supply, rate); },
             [=] (size_t&) { return triodeRun<tube::TriodeStage> (bypassed, supply, rate); } };
}

// Host-rate chain as the engine runs it: four-times up-sampler, the circuit once per
// sub-sample, decimator. Returns the sub-samples and the host samples.
// The rate changers that go with an amp: the reference ones with the reference amps.
template <typename Amp>
struct RateChangers
{
    using Up = Upsampler;
    using Down = Decimator4x;
};
template <>
struct RateChangers<ref::HD15Circuit>
{
    using Up = ref::Upsampler;
    using Down = ref::Decimator4x;
};
template <>
struct RateChangers<ref::MT15Circuit> : RateChangers<ref::HD15Circuit>
{
};

template <typename Amp, typename Sub>
std::vector<double> chainRun (double host, double seconds, std::vector<double> levels, Sub&& sub,
                              const std::function<void (size_t)>& between)
{
    typename RateChangers<Amp>::Up up;
    typename RateChangers<Amp>::Down down;
    std::vector<double> out;
    const int n = static_cast<int> (seconds * host);
    for (size_t k = 0; k < levels.size(); ++k)
    {
        if (k > 0)
            between (k);
        Pluck p (host, levels[k]);
        for (int i = 0; i < n; ++i)
        {
            double s[4];
            up.process (p.next(), s);
            for (double& v : s)
            {
                v = sub (v);
                out.push_back (v);
            }
            out.push_back (down.process (s));
        }
    }
    return out;
}

template <typename Amp>
std::vector<double> hd15Run (double host, double drive, bool triode, size_t& fu)
{
    size_t steps = 0;
    typename Amp::Controls c;
    c.drive = drive;
    c.triode = triode;
    Amp amp;
    amp.setControls (c);
    amp.prepare (host);
    amp.setControls (c);
    return chainRun<Amp> (host, 0.25, { 0.15, 2.5 }, [&] (double x) {
                         const double y = amp.process (x);
                         if (fu == SIZE_MAX && ! converged (amp))
                             fu = 5 * (steps / 4);
                         ++steps;
                         return y;
                     },
                     [&] (size_t) {
                         c.presence = 8.0;
                         c.bass = 3.0;
                         c.level = 9.0;
                         amp.setControls (c);
                     });
}

Case hd15Case (const char* name, uint64_t expected, double host, double drive, bool triode)
{
    return { name, expected, [=] (size_t& fu) { return hd15Run<ref::HD15Circuit> (host, drive, triode, fu); },
             [=] (size_t& fu) { return hd15Run<HD15Circuit> (host, drive, triode, fu); } };
}

enum Mt15Mode { clean, lead, leadOverdrive, halfPower };

template <typename Amp>
std::vector<double> mt15Run (double host, Mt15Mode mode, size_t& fu)
{
    size_t steps = 0;
    typename Amp::Controls c;
    c.channel = mode == clean ? 0 : 1;
    c.overdrive = mode == leadOverdrive;
    c.gain = 7.0;
    Amp amp;
    amp.setControls (c);
    amp.prepare (host);
    amp.setControls (c);
    return chainRun<Amp> (host, 0.25, { 0.15, 2.5 }, [&] (double x) {
        const double y = mt15Step (amp, x);
        if (fu == SIZE_MAX && ! converged (amp))
            fu = 5 * (steps / 4);
        ++steps;
        return y;
    }, [&] (size_t) {
        c.presence = 8.0;
        c.leadTreble = 3.0;
        c.cleanBass = 7.0;
        c.boost = mode == clean;
        c.half = mode == halfPower;
        amp.setControls (c);
    });
}

Case mt15Case (const char* name, uint64_t expected, double host, Mt15Mode mode)
{
    return { name, expected, [=] (size_t& fu) { return mt15Run<ref::MT15Circuit> (host, mode, fu); },
             [=] (size_t& fu) { return mt15Run<MT15Circuit> (host, mode, fu); } };
}

template <typename Up, typename Down>
std::vector<double> upDownRun()
{
    Up up;
    Down down;
    std::vector<double> out;
    Pluck p (48000.0, 0.8);
    for (int i = 0; i < 48000; ++i)
    {
        double s[4];
        up.process (p.next(), s);
        for (double v : s)
            out.push_back (v);
        out.push_back (down.process (s));
    }
    return out;
}

template <typename HalfBand>
std::vector<double> halfBandRun()
{
    HalfBand hb;
    std::vector<double> out;
    Pluck p (192000.0, 0.8);
    for (int i = 0; i < 192000; ++i)
    {
        double a, b;
        hb.up (p.next(), a, b);
        out.push_back (a);
        out.push_back (b);
        out.push_back (hb.down (std::tanh (a), 0.5 * b));
    }
    return out;
}

// The reset paths: a NaN and an absurd sample in the middle of the signal.
std::vector<double> poisoned (const std::function<double (double)>& step, double rate)
{
    int i = 0;
    return render (rate, 0.1, { 2.0 }, [&] (double x) {
        ++i;
        if (i == 5000)
            x = std::numeric_limits<double>::quiet_NaN();
        if (i == 15000)
            x = 1.0e200;
        return step (x);
    });
}

template <typename Amp>
std::vector<double> poisonedPowerAmp (bool sixL6, size_t& fu)
{
    Amp amp;
    amp.prepare (sixL6 ? test::sixL6Spec() : test::el84Spec(), kRate);
    setTriode (amp, sixL6);
    (void) fu; // the poisoned steps themselves are no solve failures
    return poisoned ([&] (double x) { return amp.process (x); }, kRate);
}

template <typename Stage>
std::vector<double> poisonedStage()
{
    Stage stage;
    stage.prepare (test::firstStageSpec(), kRate);
    return poisoned ([&] (double x) { return stage.process (x, 1.0); }, kRate);
}

template <typename Amp>
std::vector<double> poisonedHd15()
{
    Amp amp;
    amp.prepare (96000.0);
    amp.setControls ({});
    return poisoned ([&] (double x) { return amp.process (x); }, kRate);
}

template <typename Amp>
std::vector<double> poisonedMt15()
{
    typename Amp::Controls c;
    c.channel = 1;
    Amp amp;
    amp.setControls (c);
    amp.prepare (96000.0);
    amp.setControls (c);
    return poisoned ([&] (double x) { return mt15Step (amp, x); }, kRate);
}

} // namespace

TEST (ModelGolden, PowerAmp)
{
    check ({
        powerAmpCase ("el84 pentode", 0x1ce37800047ea8d7ull, false, false, false, kRate),
        powerAmpCase ("el84 triode", 0xba8892c7e0b35b0dull, false, true, false, kRate),
        powerAmpCase ("el84 reduced", 0xa5176bed0e19db75ull, false, false, true, kRate),
        powerAmpCase ("6l6 pentode", 0x83c98d5b85c51c34ull, true, false, false, kRate),
        powerAmpCase ("6l6 triode", 0xfaffd0fc8ed2fb95ull, true, true, false, kRate),
        powerAmpCase ("6l6 reduced", 0x68af7124f36e93bfull, true, false, true, kRate),
        powerAmpCase ("el84 pentode 44.1", 0x28fa1a8957f8b6c0ull, false, false, false, kRate441),
        powerAmpCase ("6l6 triode 44.1", 0x615e9d3fddeec902ull, true, true, true, kRate441),
    });
}

TEST (ModelGolden, TriodeStageAndToneStack)
{
    check ({
        triodeCase ("triode bypassed", 0x2f3ab9f4a8e9df33ull, true, 1.0, kRate),
        triodeCase ("triode unbypassed", 0x762672fdbc4d3190ull, false, 0.93, kRate),
        triodeCase ("triode bypassed 44.1", 0x113838e936d8120full, true, 0.97, kRate441),
        { "tone stack", 0xe8bb0957e686d165ull, [] (size_t&) {
              tube::TMBStack tone;
              tone.prepare (220e3, 1e6, 22e3, 33e3, 470e-12, 22e-9, 22e-9, kRate);
              tone.set (0.6, 0.5, 0.5);
              return render (kRate, 0.2, { 1.0, 30.0 }, [&] (double x) { return tone.process (x); },
                             [&] (size_t) { tone.set (0.9, 0.1, 0.8); });
          } },
    });
}

TEST (ModelGolden, RateChangeFilters)
{
    check ({
        { "up and down", 0x16808d46f39203a4ull, [] (size_t&) { return upDownRun<ref::Upsampler, ref::Decimator4x>(); },
          [] (size_t&) { return upDownRun<Upsampler, Decimator4x>(); } },
        { "half band", 0x41d43ce865fb1c77ull, [] (size_t&) { return halfBandRun<ref::tube::HalfBand2x>(); },
          [] (size_t&) { return halfBandRun<tube::HalfBand2x>(); } },
    });
}

TEST (ModelGolden, HD15Circuit)
{
    check ({
        hd15Case ("hd15 48k drive 3", 0xeec762edbe7c515full, 48000.0, 3.0, false),
        hd15Case ("hd15 48k drive 10", 0x880b7b9e25a0e5abull, 48000.0, 10.0, false),
        hd15Case ("hd15 48k drive 3 triode", 0x2ebef5fcdaeb6bceull, 48000.0, 3.0, true),
        hd15Case ("hd15 48k drive 10 triode", 0x62d5a660cb99c28aull, 48000.0, 10.0, true),
        hd15Case ("hd15 96k drive 3", 0xf7393a22bac9744full, 96000.0, 3.0, false),
        hd15Case ("hd15 96k drive 10 triode", 0x4e66c00ce1ad3479ull, 96000.0, 10.0, true),
    });
}

TEST (ModelGolden, MT15Circuit)
{
    check ({
        mt15Case ("mt15 48k clean", 0xbe20aeaca2debe97ull, 48000.0, clean),
        mt15Case ("mt15 48k lead", 0x20430f94b0d8e87dull, 48000.0, lead),
        mt15Case ("mt15 48k lead overdrive", 0xb9a73f4e47de5035ull, 48000.0, leadOverdrive),
        mt15Case ("mt15 48k half power", 0xda8d602128af95d7ull, 48000.0, halfPower),
        mt15Case ("mt15 96k clean", 0x4b306637dfb7d86full, 96000.0, clean),
        mt15Case ("mt15 96k lead overdrive", 0x3fd5405375a7462cull, 96000.0, leadOverdrive),
        mt15Case ("mt15 96k half power", 0xaa7500b200644a1cull, 96000.0, halfPower),
    });
}

TEST (ModelGolden, RecoversIdenticallyAfterNonFiniteInput)
{
    check ({
        { "power amp el84", 0x86bd4203e94cc745ull, [] (size_t& fu) { return poisonedPowerAmp<ref::tube::PowerAmp> (false, fu); },
          [] (size_t& fu) { return poisonedPowerAmp<tube::PowerAmp> (false, fu); } },
        { "power amp 6l6 triode", 0x0d656ead18e04917ull, [] (size_t& fu) { return poisonedPowerAmp<ref::tube::PowerAmp> (true, fu); },
          [] (size_t& fu) { return poisonedPowerAmp<tube::PowerAmp> (true, fu); } },
        { "triode stage", 0xbc3aea67baa81285ull, [] (size_t&) { return poisonedStage<ref::tube::TriodeStage>(); },
          [] (size_t&) { return poisonedStage<tube::TriodeStage>(); } },
        { "hd15", 0x1921f0cead9f5badull, [] (size_t&) { return poisonedHd15<ref::HD15Circuit>(); },
          [] (size_t&) { return poisonedHd15<HD15Circuit>(); } },
        { "mt15 lead", 0x21ea63ef7da57d32ull, [] (size_t&) { return poisonedMt15<ref::MT15Circuit>(); },
          [] (size_t&) { return poisonedMt15<MT15Circuit>(); } },
    });
}
