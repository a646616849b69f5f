#include "HostHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kelm::host;

namespace
{

// Renders a plucked-string-like signal through a loaded bundle, block by block, and reports
// the RMS of both outputs over the last `tailSeconds`. Before each block `beforeBlock` may
// change parameters (block index given).
struct Levels
{
    double left = 0.0, right = 0.0;
    bool finite = true;
};

class EngineSignalHostTest : public testing::TestWithParam<Target>
{
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 512;
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    void SetUp() override
    {
        juce::String error;
        plugin = load (GetParam(), kRate, kBlock, error);
        ASSERT_NE (plugin, nullptr) << error;
        prepareStereo (*plugin, kRate, kBlock);
    }

    juce::AudioProcessorParameter* param (const juce::String& name)
    {
        for (auto* p : plugin->getParameters())
            if (p->getName (100) == name)
                return p;
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    void set (const juce::String& name, float normalised)
    {
        if (auto* p = param (name))
            p->setValueNotifyingHost (normalised);
    }

    static double guitar (int i, int channel)
    {
        const double pi = 3.14159265358979323846;
        const double t = i / kRate;
        const double tn = std::fmod (t, 0.25);
        const double f = (static_cast<int> (t / 0.25) % 2 == 0 ? 110.0 : 146.83) * (channel == 0 ? 1.0 : 1.5);
        double v = 0.0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin (2.0 * pi * f * h * tn) * std::exp (-tn * (2.0 + h)) / h;
        return 0.2 * v;
    }

    // leftIn / rightIn: which input channels carry the signal.
    Levels run (double seconds, double tailSeconds, bool leftIn, bool rightIn)
    {
        juce::AudioBuffer<float> buffer (std::max (2, plugin->getTotalNumOutputChannels()), kBlock);
        juce::MidiBuffer midi;
        const int blocks = static_cast<int> (seconds * kRate / kBlock);
        const int tailFrom = blocks - static_cast<int> (tailSeconds * kRate / kBlock);
        Levels levels;
        double sumL = 0.0, sumR = 0.0;
        long count = 0;
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            for (int i = 0; i < kBlock; ++i)
            {
                const int n = b * kBlock + i;
                if (leftIn)
                    buffer.setSample (0, i, static_cast<float> (guitar (n, 0)));
                if (rightIn)
                    buffer.setSample (1, i, static_cast<float> (guitar (n, 1)));
            }
            plugin->processBlock (buffer, midi);
            for (int i = 0; i < kBlock; ++i)
            {
                const double l = buffer.getSample (0, i), r = buffer.getSample (1, i);
                levels.finite = levels.finite && std::isfinite (l) && std::isfinite (r);
                if (b >= tailFrom)
                {
                    sumL += l * l;
                    sumR += r * r;
                    ++count;
                }
            }
        }
        levels.left = std::sqrt (sumL / static_cast<double> (count));
        levels.right = std::sqrt (sumR / static_cast<double> (count));
        return levels;
    }
};

TEST_P (EngineSignalHostTest, GuitarSoundsOnBothSides)
{
    const auto levels = run (1.0, 0.5, true, true);
    EXPECT_TRUE (levels.finite);
    EXPECT_GT (levels.left, 1e-2);
    EXPECT_GT (levels.right, 1e-2);
}

// The left output carries the HD15, the right one the MT15: switching an amp off silences
// its own side only (after the side level's fade).
TEST_P (EngineSignalHostTest, EachAmpFeedsItsOwnOutput)
{
    const struct
    {
        const char* power;
        bool leftSilent;
    } cases[] = { { "HD15 Power", true }, { "MT15 Power", false } };
    for (const auto& c : cases)
    {
        set ("HD15 Power", 1.0f);
        set ("MT15 Power", 1.0f);
        set (c.power, 0.0f);
        const auto levels = run (1.5, 0.5, true, true);
        EXPECT_TRUE (levels.finite) << c.power;
        const double silent = c.leftSilent ? levels.left : levels.right;
        const double sounding = c.leftSilent ? levels.right : levels.left;
        EXPECT_LT (silent, 1e-6) << c.power;
        EXPECT_GT (sounding, 1e-2) << c.power;
    }
}

// In the true-stereo build the left input feeds only the HD15; the mono build averages the
// inputs and feeds both amps. The reverb is switched off and its mix set to 0, as it mixes its
// input to both sides.
TEST_P (EngineSignalHostTest, LeftOnlyInputDrivesTheAmpsOfItsBuild)
{
    set ("BlueSky On", 0.0f);
    set ("BlueSky Mix", 0.0f); // no wet signal from the first block on
    const auto levels = run (1.0, 0.5, true, false);
    EXPECT_TRUE (levels.finite);
    EXPECT_GT (levels.left, 1e-2);
    if (GetParam().build == Build::stereo)
        EXPECT_LT (levels.right, 1e-5);
    else
        EXPECT_GT (levels.right, 1e-2);
}

INSTANTIATE_TEST_SUITE_P (Bundles, EngineSignalHostTest, testing::ValuesIn (kAllTargets),
                          [] (const testing::TestParamInfo<Target>& info)
                          { return describe (info.param).toStdString(); });

} // namespace
