// What LV2 hosts read from the bundles' descriptions before they load the plug-in: the plug-in
// class and the labelled steps of each choice.

#include "HostHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace kelm::host;

namespace
{

struct ScalePoint
{
    std::string label;
    double value;
};

struct DeclaredParameter
{
    std::string name;
    double minimum = 0.0, maximum = 0.0;
    std::vector<ScalePoint> points;
};

// The parameters of a dsp.ttl that declare scale points. The writer ends every statement with
// a blank line, and no label holds a line break.
std::vector<DeclaredParameter> parametersWithScalePoints (const std::string& dsp)
{
    const std::regex label ("\trdfs:label \"([^\"]*)\" ;");
    const std::regex minimum ("lv2:minimum ([-0-9.e+]+)");
    const std::regex maximum ("lv2:maximum ([-0-9.e+]+)");
    const std::regex point ("rdfs:label \"([^\"]*)\" ;\\s*rdf:value ([-0-9.e+]+) ;");

    std::vector<DeclaredParameter> found;
    for (size_t from = 0; from < dsp.size();)
    {
        const auto end = std::min (dsp.find ("\n\n", from), dsp.size());
        const auto text = dsp.substr (from, end - from);
        from = end + 2;

        if (text.find ("a lv2:Parameter") == std::string::npos || text.find ("lv2:scalePoint") == std::string::npos)
            continue;

        std::smatch m;
        DeclaredParameter p;
        EXPECT_TRUE (std::regex_search (text, m, label)) << text;
        p.name = m[1];
        EXPECT_TRUE (std::regex_search (text, m, minimum)) << text;
        p.minimum = std::stod (m[1]);
        EXPECT_TRUE (std::regex_search (text, m, maximum)) << text;
        p.maximum = std::stod (m[1]);
        for (std::sregex_iterator it (text.begin(), text.end(), point), last; it != last; ++it)
            p.points.push_back ({ (*it)[1], std::stod ((*it)[2]) });
        found.push_back (p);
    }
    return found;
}

std::string dspOf (Build build)
{
    return bundle ({ build, Format::lv2 }).getChildFile ("dsp.ttl").loadFileAsString().toStdString();
}

} // namespace

// Each choice's points sit on the steps of its declared range, labelled as the plug-in labels
// the step (its VST3 build, described without any LV2 text, tells the labels); and a host that
// reads the description (JUCE's, through lilv) shows the same labels.
TEST (LV2Bundle, ChoicesAreLabelledOnTheirSteps)
{
    for (const auto build : { Build::mono, Build::stereo })
    {
        SCOPED_TRACE (pluginName (build));
        juce::String error;
        auto vst3 = load ({ build, Format::vst3 }, 48000.0, 512, error);
        ASSERT_NE (vst3, nullptr) << error;
        auto lv2 = load ({ build, Format::lv2 }, 48000.0, 512, error);
        ASSERT_NE (lv2, nullptr) << error;

        const auto declared = parametersWithScalePoints (dspOf (build));
        EXPECT_EQ (declared.size(), 33u); // 23 switches and 10 choices

        for (const auto& p : declared)
        {
            SCOPED_TRACE (p.name);
            auto* own = findParameter (*vst3, p.name);
            auto* hosted = findParameter (*lv2, p.name);
            ASSERT_NE (own, nullptr);
            ASSERT_NE (hosted, nullptr);

            const int steps = own->getNumSteps();
            ASSERT_EQ ((int) p.points.size(), steps);
            ASSERT_EQ (p.minimum, 0.0);
            ASSERT_EQ (p.maximum, steps - 1.0);

            std::set<int> seen;
            for (const auto& point : p.points)
            {
                const auto step = (int) std::lround (point.value);
                EXPECT_NEAR (point.value, step, 1e-6) << point.label;
                seen.insert (step);
                EXPECT_EQ (point.label, own->getText ((float) step / (float) (steps - 1), 1024).toStdString())
                    << "at " << point.value;
            }
            EXPECT_EQ ((int) seen.size(), steps);

            for (int step = 0; step < steps; ++step)
            {
                const auto normalised = (float) step / (float) (steps - 1);
                EXPECT_EQ (hosted->getText (normalised, 1024), own->getText (normalised, 1024)) << "step " << step;
            }
        }
    }
}

// Hosts file the plug-ins by their class: with the distortion effects, as the VST3 category.
TEST (LV2Bundle, DeclaresTheDistortionClass)
{
    for (const auto build : { Build::mono, Build::stereo })
    {
        const auto dsp = dspOf (build);
        const auto at = dsp.find ("<" + lv2Uri (build).toStdString() + ">\n");
        ASSERT_NE (at, std::string::npos);
        std::smatch m;
        const auto statement = dsp.substr (at);
        ASSERT_TRUE (std::regex_search (statement, m, std::regex ("\n\ta ([^;]*);")));
        EXPECT_NE (m[1].str().find ("lv2:DistortionPlugin"), std::string::npos) << m[1];
    }
}
