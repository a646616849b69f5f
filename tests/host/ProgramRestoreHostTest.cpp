// A VST3 host that reopens a project may choose the project's program (through the edit
// controller and the next process call, or through a process call alone) before or after it
// restores the state. Whatever the order, the project comes back with the values it was saved
// with, and a program chosen afterwards still loads.

#include "HostHarness.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <deque>

using namespace kelm::host;
using namespace Steinberg;

namespace
{

// Parameter changes of one process call, as a host passes them in and reads them back.
class ParameterQueue : public Vst::IParamValueQueue
{
public:
    explicit ParameterQueue (Vst::ParamID idIn) : id (idIn) {}

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        offset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
    {
        index = getPointCount();
        points.emplace_back (offset, value);
        return kResultTrue;
    }

    Vst::ParamID parameterId() const { return id; }
    Vst::ParamValue last() const { return points.back().second; }

private:
    Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

class ParameterChanges : public Vst::IParameterChanges
{
public:
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[(size_t) index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
        {
            if (queues[i].parameterId() == id)
            {
                index = (int32) i;
                return &queues[i];
            }
        }
        index = getParameterCount();
        return &queues.emplace_back (id);
    }

    std::deque<ParameterQueue> queues;
};

juce::HostedAudioProcessorParameter* hostedParameter (juce::AudioPluginInstance& plugin, Vst::ParamID id)
{
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == juce::String (id))
                return hosted;
    return nullptr;
}

// Sends a program as a change in a process call alone (one without audio, which flushes
// parameters), as automation does; the wrapper takes it into its program parameter but loads
// no program from there. Like a host, passes the changes that the plug-in reports back to the
// edit controller and the host's own parameters.
void chooseProgramInProcessCall (juce::AudioPluginInstance& plugin, int program)
{
    auto* programParameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (findParameter (plugin, "Program"));
    ASSERT_NE (programParameter, nullptr);
    const auto programId = (Vst::ParamID) programParameter->getParameterID().getLargeIntValue();

    struct : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions (visitor);
    auto* component = visitor.component;
    ASSERT_NE (component, nullptr);
    Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor), kResultOk);

    ParameterChanges in, out;
    int32 index = 0;
    in.addParameterData (programId, index)->addPoint (0, (double) program / (plugin.getNumPrograms() - 1), index);

    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.inputParameterChanges = &in;
    data.outputParameterChanges = &out;
    EXPECT_EQ (processor->process (data), kResultOk);
    processor->release();

    for (const auto& queue : out.queues)
        if (auto* p = hostedParameter (plugin, queue.parameterId()))
            p->setValueNotifyingHost ((float) queue.last());
}

void render (juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }
}

// The plug-in's own XML inside the host's state of the instance.
juce::String pluginXml (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock component;
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr
        || ! component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText()) || component.getSize() < 9)
        return {};
    const auto* bytes = static_cast<const char*> (component.getData());
    return juce::String::fromUTF8 (bytes + 8, (int) juce::ByteOrder::littleEndianInt (bytes + 4));
}

// What a host does while it reopens a project.
enum class Step
{
    program,              // chooses the project's program: edit controller now, process call next
    otherProgram,         // the same with another program
    programInProcessCall, // the project's program as a change in a process call alone
    state,                // restores the saved state
    process               // processes audio
};

struct Case
{
    const char* name;
    std::vector<Step> steps;
};

} // namespace

TEST (ProgramRestoreHostTest, ProgramAndStateInAnyOrderRestoreTheSavedValues)
{
    const Target target { Build::mono, Format::vst3 };
    juce::String error;

    // The project: "Classic crunch" chosen from the host, then Input +6 dB and HD15 Drive 8.
    auto original = load (target, 48000.0, 512, error);
    ASSERT_NE (original, nullptr) << error;
    prepareStereo (*original, 48000.0, 512);
    original->setCurrentProgram (3);
    render (*original);
    findParameter (*original, "Input")->setValueNotifyingHost (0.625f);
    findParameter (*original, "HD15 Drive")->setValueNotifyingHost (0.8f);
    render (*original);

    juce::MemoryBlock saved;
    original->getStateInformation (saved);
    const auto savedXml = pluginXml (*original);
    ASSERT_TRUE (savedXml.contains ("program=\"3\"")) << savedXml;
    ASSERT_TRUE (savedXml.contains ("<PARAM id=\"inputGain\" value=\"6.0\"/>")) << savedXml;
    ASSERT_TRUE (savedXml.contains ("<PARAM id=\"hdDrive\" value=\"8.0\"/>")) << savedXml;
    ASSERT_TRUE (savedXml.contains ("<PARAM id=\"mtGain\" value=\"3.5\"/>")) << savedXml;

    const Case cases[] = {
        { "program, then state", { Step::program, Step::state, Step::process } },
        { "program, process call, then state", { Step::program, Step::process, Step::state, Step::process } },
        { "another program, then state", { Step::otherProgram, Step::state, Step::process } },
        { "state, then program", { Step::state, Step::program, Step::process } },
        { "program in a process call, then state", { Step::programInProcessCall, Step::state, Step::process } },
        { "state, then program in a process call", { Step::state, Step::programInProcessCall, Step::process } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = load (target, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        prepareStereo (*plugin, 48000.0, 512);

        for (const auto step : c.steps)
        {
            switch (step)
            {
                case Step::program: plugin->setCurrentProgram (3); break;
                case Step::otherProgram: plugin->setCurrentProgram (5); break;
                case Step::programInProcessCall: chooseProgramInProcessCall (*plugin, 3); break;
                case Step::state: plugin->setStateInformation (saved.getData(), (int) saved.getSize()); break;
                case Step::process: render (*plugin); break;
            }
        }

        render (*plugin);
        EXPECT_TRUE (pluginXml (*plugin) == savedXml);

        // A program chosen afterwards loads.
        plugin->setCurrentProgram (5);
        render (*plugin);
        const auto xml = pluginXml (*plugin);
        EXPECT_TRUE (xml.contains ("program=\"5\"") && xml.contains ("<PARAM id=\"inputGain\" value=\"0.0\"/>")
                     && xml.contains ("<PARAM id=\"hdDrive\" value=\"9.0\"/>"));
    }
}
