// An LV2 host learns the parameters' values only from what the plug-in reports on its output
// port (patch:Set messages): after instantiation, after a restored state and after a chosen
// program, the plug-in reports every parameter, so that host controls show what it holds.
// JUCE's own LV2 hosting starts from the declared defaults and so cannot tell a missing report
// from a right guess: this test drives the plug-in through the plain LV2 C interface instead.

#include "HostHarness.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using namespace kelm::host;

namespace
{

// Frames handed to every run call; the same number sizes the audio buffers and is announced as
// maxBlockLength, so no run exceeds what the plug-in was told.
constexpr uint32_t kBlock = 512;

// A minimal LV2 host: one instance, its ports connected to plain buffers, run on demand.
class PlainLV2Host
{
public:
    // Loads the bundle's one shared library, takes descriptor 0, builds port buffers from dsp.ttl,
    // then instantiates at 48 kHz, connects the ports and activates. Each failure fills error and
    // returns early with handle still null, so the destructor skips deactivate and cleanup and
    // only closes a library it opened.
    explicit PlainLV2Host (Build build) : uri (lv2Uri (build).toStdString())
    {
        const auto folder = bundle ({ build, Format::lv2 });
        // The search is not recursive: only a .so directly in the bundle folder counts, and zero
        // or several of them is an error.
        const auto libraries = folder.findChildFiles (juce::File::findFiles, false, "*.so");
        if (libraries.size() != 1)
        {
            error = "no single library in " + folder.getFullPathName().toStdString();
            return;
        }

        // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a test;
        // RTLD_LOCAL keeps the plug-in's symbols out of the global namespace.
        library = ::dlopen (libraries[0].getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        const auto entry = library != nullptr ? reinterpret_cast<LV2_Descriptor_Function> (::dlsym (library, "lv2_descriptor"))
                                              : nullptr;
        descriptor = entry != nullptr ? entry (0) : nullptr;
        // Only index 0 is asked for, so the build's URI must belong to the first plug-in in the
        // library.
        if (descriptor == nullptr || uri != descriptor->URI)
        {
            error = "no plug-in " + uri + " in " + libraries[0].getFullPathName().toStdString();
            return;
        }

        // Buffers must exist before instantiate, since connect_port below hands out their
        // addresses and the vectors are never resized afterwards.
        connectPortsFrom (folder.getChildFile ("dsp.ttl").loadFileAsString().toStdString());

        // The map feature's handle is this host and the lambda forwards to map(), so URIDs mapped
        // by the plug-in and by the test come from one table and compare equal.
        mapFeatureData = { this, [] (LV2_URID_Map_Handle h, const char* u) { return static_cast<PlainLV2Host*> (h)->map (u); } };
        // A member rather than a local, since options[0] keeps its address beyond this
        // constructor.
        maxBlock = (int32_t) kBlock;
        options[0] = { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlock };
        // The all-zero entry ends the options array.
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        features[0] = { LV2_URID__map, &mapFeatureData };
        features[1] = { LV2_OPTIONS__options, options };
        // Carries no data; with it the host promises that every run stays within maxBlockLength.
        features[2] = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* list[] = { &features[0], &features[1], &features[2], nullptr };

        // LV2 expects the bundle path to end with a slash.
        const auto path = folder.getFullPathName().toStdString() + "/";
        handle = descriptor->instantiate (descriptor, 48000.0, path.c_str(), list);
        if (handle == nullptr)
        {
            error = "instantiation failed";
            return;
        }

        // Every port is connected before activate, and run later writes and reads through these
        // same buffers.
        for (auto& [index, buffer] : ports)
            descriptor->connect_port (handle, index, buffer.data());
        descriptor->activate (handle);
        state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    }

    ~PlainLV2Host()
    {
        if (handle != nullptr)
        {
            descriptor->deactivate (handle);
            descriptor->cleanup (handle);
        }
        if (library != nullptr)
            ::dlclose (library);
    }

    PlainLV2Host (const PlainLV2Host&) = delete;
    PlainLV2Host& operator= (const PlainLV2Host&) = delete;

    // Empty when the constructor got through; the test asserts that before anything else.
    std::string error;

    // What the host hands the plug-in for a block: room on the output port (the whole buffer
    // unless given), and optionally a request for property values (patch:Get) naming one
    // parameter id, or none when empty.
    struct Block
    {
        // In bytes; 0 means the whole buffer less the atom header.
        uint32_t outputRoom = 0;
        std::optional<std::string> get;
    };

    // Runs one block of silence and returns the values the plug-in reported, by parameter id.
    std::map<juce::String, float> run() { return run (Block {}); }

    // Forges the input sequence, announces the output capacity, runs one block of kBlock frames
    // and collects every patch:Set the plug-in wrote to its output port.
    std::map<juce::String, float> run (const Block& block)
    {
        auto& inBuffer = ports.at (symbols.at ("in"));
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &mapFeatureData);
        // The capacity is in bytes: the in port's 16384 floats give the forge 65536 bytes.
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (inBuffer.data()), inBuffer.size() * sizeof (float));
        LV2_Atom_Forge_Frame sequence, request;
        // Unit 0 stamps events in audio frames; the frame is popped after the optional request, so
        // an empty sequence goes in when no request is asked for.
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        if (block.get.has_value())
        {
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &request, 0, map (LV2_PATCH__Get));
            // Leaving out patch:property asks for every parameter at once.
            if (! block.get->empty())
            {
                lv2_atom_forge_key (&forge, map (LV2_PATCH__property));
                // Parameter properties are URIs made of the plug-in URI, a colon and the parameter
                // id.
                lv2_atom_forge_urid (&forge, map ((uri + ":" + *block.get).c_str()));
            }
            lv2_atom_forge_pop (&forge, &request);
        }
        lv2_atom_forge_pop (&forge, &sequence);

        auto& outBuffer = ports.at (symbols.at ("out"));
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (outBuffer.data());
        // The buffer's bytes less the 8-byte atom header: 16384 * 4 - 8 = 65528.
        const auto room = (uint32_t) (outBuffer.size() * sizeof (float) - sizeof (LV2_Atom));
        // By host convention the output atom arrives as a Chunk whose size is the room the plug-in
        // may write, and the plug-in overwrites it with a Sequence.
        out->atom = { block.outputRoom > 0 ? block.outputRoom : room, map (LV2_ATOM__Chunk) };

        descriptor->run (handle, kBlock);

        // The type is still Chunk if the plug-in wrote no sequence, which counts as nothing
        // reported.
        if (out->atom.type != map (LV2_ATOM__Sequence))
            return {};

        std::map<juce::String, float> reported;
        const auto prefix = uri + ":";
        LV2_ATOM_SEQUENCE_FOREACH (out, event)
        {
            // Only object events typed patch:Set are reports; any other event is skipped without a
            // failure.
            if (event->body.type != map (LV2_ATOM__Object))
                continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            if (object->body.otype != map (LV2_PATCH__Set))
                continue;

            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            // The trailing 0 ends the key/value list; a key missing from the object leaves its
            // pointer null.
            lv2_atom_object_get (object, map (LV2_PATCH__property), &property, map (LV2_PATCH__value), &value, 0);
            EXPECT_TRUE (property != nullptr && property->type == map (LV2_ATOM__URID));
            EXPECT_TRUE (value != nullptr && value->type == map (LV2_ATOM__Float));
            if (property == nullptr || value == nullptr)
                continue;

            // uris turns the URID back into its string; a URID this host never mapped yields an
            // empty name, which the prefix check below rejects.
            const auto& name = uris[reinterpret_cast<const LV2_Atom_URID*> (property)->body];
            // rfind from position 0 can match only at the start, so this checks that the name
            // begins with "<uri>:".
            EXPECT_EQ (name.rfind (prefix, 0), 0u) << name;
            // The id is what follows the prefix, so "<uri>:hdDrive" becomes "hdDrive"; a second
            // report of the same id overwrites the first.
            reported[juce::String (name.substr (prefix.size()))] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
        return reported;
    }

    // The state the plug-in stores for the host, key by key.
    struct Stored
    {
        // The URID of the value's type, as save received it.
        uint32_t type;
        // The value's raw bytes, copied with their exact size, zero bytes included.
        std::string bytes;
    };
    using StoredState = std::map<LV2_URID, Stored>;

    // Collects every key the plug-in stores; the lambda gets &saved as its handle and copies each
    // value, so the result holds no pointers into the plug-in.
    StoredState save()
    {
        StoredState saved;
        state->save (handle, [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
                     {
                         (*static_cast<StoredState*> (h))[key] = { type, std::string (static_cast<const char*> (value), size) };
                         return LV2_STATE_SUCCESS;
                     },
                     &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        return saved;
    }

    // Hands the plug-in the values in stored, looked up by key; the returned pointers point into
    // stored, which must outlive the call, and a key it lacks is reported as absent with null.
    LV2_State_Status restore (const StoredState& stored)
    {
        return state->restore (handle, [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
                               {
                                   const auto& all = *static_cast<const StoredState*> (h);
                                   const auto it = all.find (key);
                                   if (it == all.end())
                                       return nullptr;
                                   *size = it->second.bytes.size();
                                   *type = it->second.type;
                                   *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                                   return it->second.bytes.data();
                               },
                               const_cast<StoredState*> (&stored), 0, nullptr);
    }

    // The parameter values inside the plug-in's stored state, by parameter id.
    std::map<juce::String, float> savedValues()
    {
        // Reads the plug-in's current values from its own saved state rather than from its
        // reports, so the two can be compared.
        const auto saved = save();
        const auto it = saved.find (map ((uri + ":StateString").c_str()));
        if (it == saved.end())
            return {};
        juce::MemoryBlock blob;
        // c_str() stops at the first NUL, so a terminator stored with the base64 text is not
        // decoded.
        blob.fromBase64Encoding (juce::String::fromUTF8 (it->second.bytes.c_str()));
        const auto xml = juce::parseXML (pluginStateXml (blob.getData(), blob.getSize()));
        std::map<juce::String, float> values;
        // State that does not parse yields an empty map, which then fails the size check in
        // expectReportsOfEveryValue.
        if (xml != nullptr)
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                values[param->getStringAttribute ("id")] = (float) param->getDoubleAttribute ("value");
        return values;
    }

    LV2_URID map (const char* name)
    {
        // Ids count up from 1, so 0, which LV2 reserves for no URID, is never given out; a name
        // already mapped keeps its id because emplace does not overwrite.
        const auto [it, added] = urids.emplace (name, (LV2_URID) (uris.size() + 1));
        if (added)
            uris[it->second] = name;
        return it->second;
    }

private:
    // Every port gets a buffer; audio ports a block, the atom ports room for a few hundred
    // messages, control ports one value (the enabled port on).
    void connectPortsFrom (const std::string& dsp)
    {
        // Group 1 captures a port's index and group 2 its symbol; each match fills only one of
        // them.
        const std::regex port ("lv2:index ([0-9]+) ;|lv2:symbol \"([A-Za-z0-9_]+)\"");
        // The port descriptions span from the first "lv2:port [" to "opts:supportedOption";
        // without a port list the loop below never starts.
        const auto start = dsp.find ("lv2:port [");
        const auto end = dsp.find ("opts:supportedOption", start);
        size_t from = start;

        while (from < end)
        {
            // Each block ends at the next "] , [" separator, searched from past the current start,
            // or at the end of the list for the last port.
            const auto next = std::min (dsp.find ("] , [", from + 1), end);
            const auto text = dsp.substr (from, next - from);
            int index = -1;
            std::string symbol;
            // A later match of the same kind overwrites an earlier one.
            for (std::sregex_iterator it (text.begin(), text.end(), port), last; it != last; ++it)
                ((*it)[1].matched ? (void) (index = std::stoi ((*it)[1])) : (void) (symbol = (*it)[2]));

            // A block that lacks an index or a symbol gets no buffer and is never connected.
            if (index >= 0 && ! symbol.empty())
            {
                const bool audio = text.find ("lv2:AudioPort") != std::string::npos;
                const bool atom = text.find ("atom:AtomPort") != std::string::npos;
                auto& buffer = ports[(uint32_t) index];
                // Audio ports hold one block, atom ports 16384 floats (64 KiB) and control ports
                // two floats.
                buffer.assign (audio ? kBlock : atom ? 16384 : 2, 0.0f);
                if (symbol == "enabled")
                    buffer[0] = 1.0f;
                symbols[symbol] = (uint32_t) index;
            }
            // Continues just past the separator's bracket, so the next search starts inside the
            // following block.
            from = next + 1;
        }
    }

    std::string uri;
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    const LV2_State_Interface* state = nullptr;

    // urids and uris are the two directions of one table, which map() keeps in step.
    std::map<std::string, LV2_URID> urids;
    std::map<LV2_URID, std::string> uris;
    LV2_URID_Map mapFeatureData {};
    int32_t maxBlock = 0;
    LV2_Options_Option options[2] {};
    // The three features handed to instantiate: URID map, options and bounded block length.
    LV2_Feature features[3] {};

    // Float buffers keep the atom sequences aligned for their 64-bit headers.
    std::map<uint32_t, std::vector<float>> ports;
    // Maps each port symbol to its index from dsp.ttl; run() looks up "in" and "out" here.
    std::map<std::string, uint32_t> symbols;
};

// The host has heard of every parameter the plug-in holds, with the value it holds.
void expectReportsOfEveryValue (const std::map<juce::String, float>& reported, const std::map<juce::String, float>& held)
{
    // Stops at once when the state held anything other than 91 parameters, for example when
    // savedValues found no state and returned nothing.
    ASSERT_EQ (held.size(), 91u);
    for (const auto& [id, value] : held)
    {
        const auto it = reported.find (id);
        if (it == reported.end())
        {
            ADD_FAILURE() << "no value reported for " << id;
            continue;
        }
        // The tolerance grows with magnitude: 1e-4 for values up to 1, and 0.009 for a value of
        // -90.
        EXPECT_NEAR (it->second, value, 1e-4 * std::max (1.0f, std::abs (value))) << id;
    }
}

// Parameterised by Target, of which only the build is used here.
class LV2ParameterReportHostTest : public testing::TestWithParam<Target>
{
};

} // namespace

TEST_P (LV2ParameterReportHostTest, ReportsEveryValueAfterInstantiationRestoreAndProgram)
{
    PlainLV2Host host (GetParam().build);
    ASSERT_EQ (host.error, "");

    {
        // Some hosts run the plug-in first with no room on the output port: the reports wait.
        SCOPED_TRACE ("after instantiation");
        // 8 bytes hold only the sequence body header, unit and padding, so no event fits; the
        // plug-in must keep its reports for a later block rather than drop them.
        EXPECT_TRUE (host.run ({ 8, {} }).empty());
        expectReportsOfEveryValue (host.run(), host.savedValues());
        EXPECT_TRUE (host.run().empty()); // reported once, not every block
    }

    {
        SCOPED_TRACE ("after a restored state");
        auto stored = host.save();
        // A reference into stored, so rewriting text below changes what restore hands the plug-in.
        auto& text = stored.at (host.map ((lv2Uri (GetParam().build) + ":StateString").toRawUTF8())).bytes;
        juce::MemoryBlock blob;
        ASSERT_TRUE (blob.fromBase64Encoding (juce::String::fromUTF8 (text.c_str())));
        auto xml = juce::parseXML (pluginStateXml (blob.getData(), blob.getSize()));
        ASSERT_NE (xml, nullptr);
        // A project that changes a few values and leaves the rest at their defaults.
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        {
            const auto id = param->getStringAttribute ("id");
            // hdDrive 7 and gate -90 differ from the defaults, so the checks below can show that
            // they were taken.
            if (id == "hdDrive")
                param->setAttribute ("value", 7.0);
            if (id == "gate")
                param->setAttribute ("value", -90.0);
        }
        juce::MemoryBlock edited;
        {
            juce::MemoryOutputStream out (edited, false);
            const auto body = xml->toString();
            // Rebuilds the blob as a fixed marker, the UTF-8 byte length of the XML, the XML
            // itself and a zero byte, then base64-encodes it over the stored StateString.
            out.writeInt (0x21324356);
            out.writeInt ((int) body.getNumBytesAsUTF8());
            out.write (body.toRawUTF8(), body.getNumBytesAsUTF8());
            out.writeByte (0);
        }
        text = edited.toBase64Encoding().toStdString();
        // The value keeps a terminating NUL, so the size that restore hands over includes it.
        text.push_back ('\0');

        ASSERT_EQ (host.restore (stored), LV2_STATE_SUCCESS);
        // The reports come from the first run after restore, before savedValues saves the state
        // again.
        const auto reported = host.run();
        const auto held = host.savedValues();
        EXPECT_FLOAT_EQ (held.at ("hdDrive"), 7.0f);
        EXPECT_FLOAT_EQ (held.at ("gate"), -90.0f);
        expectReportsOfEveryValue (reported, held);
    }

    {
        SCOPED_TRACE ("after a chosen program");
        PlainLV2Host::StoredState program;
        // A state holding only the Program key, an Int atom with index 3 in native byte order,
        // with no StateString alongside.
        const int32_t index = 3;
        program[host.map ((lv2Uri (GetParam().build) + ":Program").toRawUTF8())]
            = { host.map (LV2_ATOM__Int), std::string (reinterpret_cast<const char*> (&index), sizeof (index)) };
        ASSERT_EQ (host.restore (program), LV2_STATE_SUCCESS);
        expectReportsOfEveryValue (host.run(), host.savedValues());
    }

    {
        SCOPED_TRACE ("when asked");
        // A patch:Get without a property asks for every value again, even though each was already
        // reported.
        expectReportsOfEveryValue (host.run ({ 0, "" }), host.savedValues());
        // Naming hdDrive must bring back that one parameter and nothing else.
        const auto one = host.run ({ 0, "hdDrive" });
        ASSERT_EQ (one.size(), 1u);
        EXPECT_FLOAT_EQ (one.at ("hdDrive"), host.savedValues().at ("hdDrive"));
    }
}

// Both LV2 builds, each test named after its target.
INSTANTIATE_TEST_SUITE_P (Bundles, LV2ParameterReportHostTest,
                          testing::Values (Target { Build::mono, Format::lv2 }, Target { Build::stereo, Format::lv2 }),
                          [] (const testing::TestParamInfo<Target>& info) { return describe (info.param).toStdString(); });
