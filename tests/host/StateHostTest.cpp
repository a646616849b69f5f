// Saved state through the built plug-ins: a project saved by the host comes back in a fresh
// instance with the same parameters, impulse responses and sound, in either build, and moves
// between the builds.

#include "HostHarness.h"
#include "../processor/StateBlobBytes.h"
#include "AudioFileCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <unistd.h>

using namespace kelm::host;

namespace
{

// The plug-in's own state blob ("VC2!", length, XML, zero byte) sits at the start of what the
// wrapper stores; anything after it is the wrapper's. Rewrites the XML's bytes with edit.
using TextEdit = std::function<std::string (const std::string&)>;

juce::MemoryBlock editPluginBlob (const juce::MemoryBlock& stored, const TextEdit& edit)
{
    const auto* bytes = static_cast<const char*> (stored.getData());
    EXPECT_GT (stored.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto xml = edit (std::string (bytes + 8, length));

    juce::MemoryBlock result;
    juce::MemoryOutputStream out (result, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xml.size());
    out.write (xml.data(), xml.size());
    out.writeByte (0);
    out.write (bytes + 8 + length + 1, stored.getSize() - 8 - length - 1);
    out.flush();
    return result;
}

// Finds the plug-in's blob inside the host's state of the instance and rewrites its XML: for
// VST3 in the component state of the host's XML, for LV2 in the wrapper's base64 property of
// the Turtle text.
juce::MemoryBlock editHostStateBytes (const juce::MemoryBlock& hostState, Format format, const TextEdit& edit)
{
    if (format == Format::vst3)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        EXPECT_NE (xml, nullptr);
        auto* component = xml->getChildByName ("IComponent");
        EXPECT_NE (component, nullptr);

        juce::MemoryBlock inner;
        EXPECT_TRUE (inner.fromBase64Encoding (component->getAllSubText()));
        component->deleteAllTextElements();
        component->addTextElement (editPluginBlob (inner, edit).toBase64Encoding());

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    const auto text = hostState.toString().toStdString();
    const std::regex literal ("\"([0-9]+\\.[^\"]+)\"");

    for (std::sregex_iterator it (text.begin(), text.end(), literal), end; it != end; ++it)
    {
        juce::MemoryBlock inner;

        if (! inner.fromBase64Encoding ((*it)[1].str()) || inner.getSize() < 9
            || juce::ByteOrder::littleEndianInt (inner.getData()) != 0x21324356u)
            continue;

        const auto start = static_cast<size_t> (it->position (1));
        const auto replaced = text.substr (0, start) + editPluginBlob (inner, edit).toBase64Encoding().toStdString()
                            + text.substr (start + static_cast<size_t> (it->length (1)));
        return juce::MemoryBlock (replaced.data(), replaced.size());
    }

    ADD_FAILURE() << "no plug-in state in the LV2 state";
    return hostState;
}

juce::MemoryBlock editHostState (const juce::MemoryBlock& hostState, Format format,
                                 const std::function<juce::String (juce::String)>& edit)
{
    return editHostStateBytes (hostState, format, [&edit] (const std::string& xml) {
        return edit (juce::String::fromUTF8 (xml.data(), (int) xml.size())).toStdString();
    });
}

// The plug-in's XML in the host's state.
juce::String pluginXml (const juce::MemoryBlock& hostState, Format format)
{
    juce::String found;
    editHostState (hostState, format, [&found] (juce::String xml) { found = xml; return xml; });
    return found;
}

juce::MemoryBlock save (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return block;
}

// Renders the same guitar-like input through the instance, from a fresh preparation (which
// also installs any impulse response still being built).
std::vector<float> render (juce::AudioPluginInstance& plugin)
{
    plugin.releaseResources();
    prepareStereo (plugin, 48000.0, 512);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (std::max (2, plugin.getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    int n = 0;

    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 512; ++i, ++n)
        {
            const float x = 0.4f * std::sin (0.031f * (float) n) * std::exp (-0.0002f * (float) (n % 8000));
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, x);
        }

        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 512);
    }

    return out;
}

// Our 91 parameters by display name, as the host sees them.
std::map<juce::String, float> parameterValues (juce::AudioPluginInstance& plugin)
{
    std::map<juce::String, float> values;
    for (auto* p : plugin.getParameters())
    {
        const auto name = p->getName (100);
        if (name != "Bypass" && name != "Program")
            values[name] = p->getValue();
    }
    return values;
}

// A string as JUCE's XML writer writes it in an attribute value, as a save does.
juce::String writtenAsAttribute (const juce::String& value)
{
    juce::XmlElement element ("x");
    element.setAttribute ("v", value);
    const auto text = element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return text.fromFirstOccurrenceOf ("v=\"", false, false).upToLastOccurrenceOf ("\"", false, false);
}

struct Project
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("kelm-host-ir-" + juce::String ((int) ::getpid()) + "-"
                                        + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    // Names whose bytes JUCE's XML writer writes as references XML refuses (a surrogate, code
    // points past U+10FFFF and the saved-state reader's marker) or would not give back: a Latin-1
    // 'e' with acute, which it would read as a tab, and which the plug-in writes as a reference
    // to 0x400000 + the byte.
    juce::File hdFile = dir.getChildFile (juce::String (juce::CharPointer_UTF8 ("hd \xed\xa0\x80 \xf4\x90\x80\x80\xf8\x80\x80\x80\xf4\x8f\xbf\xbd cab.wav")));
    std::string mtStem = dir.getFullPathName().toStdString() + "/mt caf";
    juce::File mtFile { kelm::test::stringOfBytes (mtStem + "\xe9 cab.aiff") };

    // The paths as the plug-in writes them in its saved state.
    juce::String hdAttribute = writtenAsAttribute (hdFile.getFullPathName());
    juce::String mtAttribute = writtenAsAttribute (kelm::test::stringOfBytes (mtStem)) + "&#4194537; cab.aiff";

    Project()
    {
        dir.createDirectory();
        write (hdFile, false, 2);
        write (mtFile, true, 1);
    }

    ~Project() { dir.deleteRecursively(); }

    // A 16-bit response written byte by byte (the host links no audio-file code): a WAV at
    // 48 kHz or an AIFF at 44.1 kHz.
    static void write (const juce::File& file, bool aiff, int channels)
    {
        constexpr int frames = 2400;
        juce::MemoryOutputStream data;

        for (int i = 0; i < frames; ++i)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto v = (short) std::lround (20000.0 * std::exp (-0.004 * i) * std::cos (0.2 * i * (ch + 1)));
                aiff ? data.writeShortBigEndian (v) : data.writeShort (v);
            }
        }

        juce::MemoryOutputStream out;
        const auto bytes = (int) data.getDataSize();

        if (aiff)
        {
            const unsigned char rate44k1[10] = { 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 };
            out.write ("FORM", 4);
            out.writeIntBigEndian (4 + 26 + 16 + bytes);
            out.write ("AIFFCOMM", 8);
            out.writeIntBigEndian (18);
            out.writeShortBigEndian ((short) channels);
            out.writeIntBigEndian (frames);
            out.writeShortBigEndian (16);
            out.write (rate44k1, 10);
            out.write ("SSND", 4);
            out.writeIntBigEndian (8 + bytes);
            out.writeIntBigEndian (0);
            out.writeIntBigEndian (0);
        }
        else
        {
            out.write ("RIFF", 4);
            out.writeInt (36 + bytes);
            out.write ("WAVEfmt ", 8);
            out.writeInt (16);
            out.writeShort (1);
            out.writeShort ((short) channels);
            out.writeInt (48000);
            out.writeInt (48000 * 2 * channels);
            out.writeShort ((short) (2 * channels));
            out.writeShort (16);
            out.write ("data", 4);
            out.writeInt (bytes);
        }

        out << data;
        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    }

    // Changes some parameters of the instance and points both sides at the response files,
    // with the HD15's response switched off.
    void applyTo (juce::AudioPluginInstance& plugin, Format format) const
    {
        const std::pair<const char*, float> changes[] = {
            { "HD15 Drive", 0.83f }, { "MT15 Channel", 1.0f }, { "Timeline On", 1.0f },
            { "Gate Threshold", 0.4f }, { "BlueSky Type", 0.0f }, { "Both Amps Treble", 0.7f },
            { "HD15 IR On", 0.0f }, { "MT15 Mic Position", 0.125f }, { "Link Amp Knobs", 1.0f },
        };

        for (const auto& [name, value] : changes)
        {
            auto* p = findParameter (plugin, name);
            ASSERT_NE (p, nullptr) << name;
            p->setValueNotifyingHost (value);
        }

        render (plugin); // lets every format hand the changes to the plug-in

        const auto state = editHostState (save (plugin), format, [this] (juce::String xml) {
            return xml.replace ("hdIrPath=\"\"", "hdIrPath=\"" + hdAttribute + "\"")
                      .replace ("mtIrPath=\"\"", "mtIrPath=\"" + mtAttribute + "\"");
        });
        plugin.setStateInformation (state.getData(), (int) state.getSize());
    }
};

class StateHostTest : public testing::TestWithParam<Target>
{
};

} // namespace

TEST_P (StateHostTest, ProjectComesBackInAFreshInstance)
{
    const auto target = GetParam();
    Project project;
    juce::String error;

    auto original = load (target, 48000.0, 512, error);
    ASSERT_NE (original, nullptr) << error;
    prepareStereo (*original, 48000.0, 512);
    project.applyTo (*original, target.format);

    const auto saved = save (*original);
    const auto xml = pluginXml (saved, target.format);
    EXPECT_TRUE (xml.contains ("hdIrPath=\"" + project.hdAttribute + "\"")) << xml;
    EXPECT_TRUE (xml.contains ("mtIrPath=\"" + project.mtAttribute + "\"")) << xml;
    EXPECT_TRUE (xml.contains ("&#55296; &#1114112;&#2097152;&#1114109; cab.wav") && xml.contains ("mt caf&#4194537; cab.aiff")) << xml;
    EXPECT_TRUE (xml.contains ("<PARAM id=\"hdIr\" value=\"0.0\"/>")) << xml;

    auto restored = load (target, 48000.0, 512, error);
    ASSERT_NE (restored, nullptr) << error;
    prepareStereo (*restored, 48000.0, 512);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());

    // The MT15's level glides keep their place across a preparation; one render brings the
    // fresh instance's glides to where the original's already are.
    render (*restored);
    const auto a = render (*original);
    const auto b = render (*restored);
    ASSERT_EQ (a.size(), b.size());
    EXPECT_TRUE (a == b);

    EXPECT_EQ (parameterValues (*restored), parameterValues (*original));
    EXPECT_EQ (findParameter (*restored, "HD15 IR On")->getValue(), 0.0f);
    EXPECT_EQ (pluginXml (save (*restored), target.format), xml);

    // Without its response files the same project sounds different, wherever the amp sides
    // make sound at all (the MT15's response is on).
    auto missing = load (target, 48000.0, 512, error);
    ASSERT_NE (missing, nullptr) << error;
    prepareStereo (*missing, 48000.0, 512);
    const auto moved = editHostState (saved, target.format, [] (juce::String x) { return x.replace ("cab.aiff", "gone.aiff"); });
    missing->setStateInformation (moved.getData(), (int) moved.getSize());
    const auto c = render (*missing);

    if (std::any_of (b.begin(), b.end(), [] (float v) { return v != 0.0f; }))
        EXPECT_FALSE (b == c);
}

// States that took earlier readers past the stack, never returned from them (the 44-byte one
// froze the host), were read wrongly or saved into states not read again: the plug-in refuses
// them, keeps its settings and goes on playing.
TEST_P (StateHostTest, CraftedStatesAreRefusedAndChangeNothing)
{
    const auto target = GetParam();
    juce::String error;
    auto plugin = load (target, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    prepareStereo (*plugin, 48000.0, 512);

    for (const auto& [name, value] : { std::pair { "HD15 Drive", 0.83f }, { "MT15 Channel", 1.0f }, { "Timeline On", 1.0f } })
        findParameter (*plugin, name)->setValueNotifyingHost (value);
    render (*plugin);

    // The values as a clean restore sets them (a restore rounds through the saved text).
    const auto saved = save (*plugin);
    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    render (*plugin);
    const auto values = parameterValues (*plugin);
    const auto xml = pluginXml (saved, target.format);

    auto texts = kelm::test::stackBreakingStateTexts();
    for (auto& misread : kelm::test::misreadStateTexts())
        texts.push_back (std::move (misread));

    // States the reader takes (2,048 elements and 4,096 attributes at most) whose next save would
    // hold one more: a save adds a "PARAM" child with an id and a value for each of the 91
    // parameters a state does not name, and the root's five attributes.
    std::string elements = "<KelmMarquett>", attributes = "<KelmMarquett";
    for (int i = 0; i < 2048 - 1 - 91 + 1; ++i)
        elements += "<j/>";
    for (int i = 0; i < 4096 - 5 - 2 * 91 + 1; ++i)
        attributes += " a" + std::to_string (i) + "=''";
    texts.emplace_back ("a save one element past the reader's limit", elements + "</KelmMarquett>");
    texts.emplace_back ("a save one attribute past the reader's limit", attributes + "/>");

    for (const auto& [name, text] : texts)
    {
        SCOPED_TRACE (name);
        const auto state = editHostStateBytes (saved, target.format, [&crafted = text] (const std::string&) { return crafted; });
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        render (*plugin);
        EXPECT_EQ (parameterValues (*plugin), values);
        EXPECT_EQ (pluginXml (save (*plugin), target.format), xml);
    }
}

// A project naming impulse responses that crashed or held up hosts (a FLAC whose header claims
// more channels than its frames carry, a garbled one, one with a frame that fails its check, an
// Ogg file with junk behind it, files cut short): it opens at once, keeps the paths for the next
// save and plays.
TEST_P (StateHostTest, ProjectNamingDamagedResponsesOpens)
{
    using namespace kelm::madefiles;
    const auto target = GetParam();
    juce::String error;
    auto plugin = load (target, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    prepareStereo (*plugin, 48000.0, 512);
    const auto saved = save (*plugin);

    TempDir tmp;
    std::vector<std::string> paths;

    for (const auto& c : fileCases())
        for (const auto* name : { "more channels than frames.flac", "first frame garbled.flac", "frame fails its check.flac", "junk after.ogg",
                                  "cut.ogg", "garbage headers.mp3", "ogg flac, cut.ogg", "free format, cut.mp3" })
            if (c.name == name)
            {
                paths.push_back (tmp[c.name]);
                ASSERT_TRUE (c.make (paths.back()));
            }

    ASSERT_EQ (paths.size(), 8u);

    for (size_t i = 0; i + 1 < paths.size(); ++i)
    {
        SCOPED_TRACE (paths[i]);
        const auto hd = juce::String (paths[i]).replace ("&", "&amp;");
        const auto mt = juce::String (paths[i + 1]).replace ("&", "&amp;");
        const auto state = editHostState (saved, target.format, [&hd, &mt] (juce::String xml) {
            return xml.replace ("hdIrPath=\"\"", "hdIrPath=\"" + hd + "\"").replace ("mtIrPath=\"\"", "mtIrPath=\"" + mt + "\"");
        });

        plugin->setStateInformation (state.getData(), (int) state.getSize());
        const auto xml = pluginXml (save (*plugin), target.format);
        EXPECT_TRUE (xml.contains ("hdIrPath=\"" + hd + "\"")) << xml;
        EXPECT_TRUE (xml.contains ("mtIrPath=\"" + mt + "\"")) << xml;

        for (float x : render (*plugin))
            ASSERT_TRUE (std::isfinite (x));
    }
}

TEST (StateHostAcrossBuilds, ProjectMovesBetweenTheBuilds)
{
    Project project;

    for (const auto format : { Format::vst3, Format::lv2 })
    {
        for (const auto [from, to] : { std::pair { Build::mono, Build::stereo }, std::pair { Build::stereo, Build::mono } })
        {
            SCOPED_TRACE (describe ({ from, format }) + " to " + describe ({ to, format }));
            juce::String error;

            auto original = load ({ from, format }, 48000.0, 512, error);
            ASSERT_NE (original, nullptr) << error;
            prepareStereo (*original, 48000.0, 512);
            project.applyTo (*original, format);
            const auto saved = save (*original);

            auto other = load ({ to, format }, 48000.0, 512, error);
            ASSERT_NE (other, nullptr) << error;
            prepareStereo (*other, 48000.0, 512);

            // A VST3 host hands the stored component state to whichever plug-in it opens. An
            // LV2 state names the plug-in it belongs to, so there the plug-in's own blob is
            // moved into a state of the other build.
            auto state = saved;
            if (format == Format::lv2)
            {
                const auto xml = pluginXml (saved, format);
                state = editHostState (save (*other), format, [&xml] (juce::String) { return xml; });
            }

            other->setStateInformation (state.getData(), (int) state.getSize());
            render (*other);

            EXPECT_EQ (parameterValues (*other), parameterValues (*original));
            EXPECT_EQ (pluginXml (save (*other), format), pluginXml (saved, format));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Bundles, StateHostTest, testing::ValuesIn (kAllTargets),
                          [] (const testing::TestParamInfo<Target>& info) { return describe (info.param).toStdString(); });
