#include "PluginProcessor.h"
#include "StateBlob.h"
#include "StateBlobBytes.h"
#include "StateXml.h"
#include "TestAudioFiles.h"
#include "../fuzz/RestorePath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace kelm::testfiles;

namespace
{

juce::MemoryBlock save (KelmMarquettProcessor& proc)
{
    juce::MemoryBlock blob;
    proc.getStateInformation (blob);
    return blob;
}

void restore (KelmMarquettProcessor& proc, const juce::MemoryBlock& blob)
{
    proc.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

juce::String xmlOf (const juce::MemoryBlock& blob)
{
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, static_cast<int> (blob.getSize()) - 9);
}

juce::MemoryBlock blobOf (const juce::String& xml)
{
    return kelm::test::blobAroundText (xml.toStdString());
}

// Everything a restore may change, for comparing two processors.
struct Snapshot
{
    std::vector<float> values;
    int program;
    float scale;
    int height;
    bool loaded[2];
    juce::String path[2], info[2];

    bool operator== (const Snapshot& o) const
    {
        return values == o.values && program == o.program && scale == o.scale && height == o.height
            && loaded[0] == o.loaded[0] && loaded[1] == o.loaded[1] && path[0] == o.path[0]
            && path[1] == o.path[1] && info[0] == o.info[0] && info[1] == o.info[1];
    }
};

Snapshot snapshotOf (KelmMarquettProcessor& proc)
{
    Snapshot s;
    for (auto* p : proc.getParameters())
        s.values.push_back (proc.apvts.getRawParameterValue (dynamic_cast<juce::RangedAudioParameter*> (p)->paramID)->load());
    s.program = proc.getCurrentProgram();
    s.scale = proc.uiScale.load();
    s.height = proc.uiHeight.load();
    for (int side = 0; side < 2; ++side)
    {
        s.loaded[side] = proc.irLoaded[side].load();
        s.path[side] = proc.getIrPath (side);
        s.info[side] = proc.getIrInfo (side);
    }
    return s;
}

// A processor with every parameter away from its default, a program, an editor size and a
// response on each side, the HD15's switched off.
struct SavedProject
{
    TempFolder tmp;
    juce::File hdFile = tmp["hd cab.wav"], mtFile = tmp["mt cab.aiff"];
    KelmMarquettProcessor proc;

    SavedProject()
    {
        writeAudio (hdFile, 48000.0, 2, 3000);
        writeAudio (mtFile, 44100.0, 1, 2205);

        juce::String error;
        proc.setCurrentProgram (4);
        EXPECT_TRUE (proc.loadImpulse (0, hdFile, error)) << error;
        EXPECT_TRUE (proc.loadImpulse (1, mtFile, error)) << error;

        std::mt19937 rng (7);
        for (auto* p : proc.getParameters())
            p->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));

        proc.apvts.getParameter ("hdIr")->setValueNotifyingHost (0.0f);
        proc.apvts.getParameter ("mtIr")->setValueNotifyingHost (1.0f);
        proc.uiScale = 0.61f;
        proc.uiHeight = 777;
    }
};

} // namespace

TEST (SavedState, RoundTripRestoresEverythingAndSavesTheSameBlob)
{
    SavedProject project;
    const auto blob = save (project.proc);

    KelmMarquettProcessor fresh;
    restore (fresh, blob);

    const auto a = snapshotOf (project.proc);
    const auto b = snapshotOf (fresh);
    EXPECT_TRUE (a == b);
    EXPECT_EQ (b.program, 4);
    EXPECT_EQ (b.scale, 0.61f);
    EXPECT_EQ (b.height, 777);
    EXPECT_EQ (b.info[0], "62 ms, 48.0 kHz, stereo summed to mono");
    EXPECT_EQ (b.info[1], "50 ms, 44.1 kHz");
    EXPECT_TRUE (b.loaded[0] && b.loaded[1]);

    // The reload keeps the switch the project saved: off for the HD15.
    EXPECT_EQ (fresh.apvts.getRawParameterValue ("hdIr")->load(), 0.0f);
    EXPECT_FALSE (fresh.readParams().hdIr);
    EXPECT_TRUE (fresh.readParams().mtIr);

    EXPECT_EQ (save (fresh), blob);
}

TEST (SavedState, BlobLayoutAndPropertyOrder)
{
    KelmMarquettProcessor proc;
    const auto blob = save (proc);
    const auto* b = static_cast<const unsigned char*> (blob.getData());

    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 4), blob.getSize() - 9);
    EXPECT_EQ (b[blob.getSize() - 1], 0);

    const auto xml = xmlOf (blob);
    EXPECT_TRUE (xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KelmMarquett program=\"0\" uiScale=\"0.800000011920929\" "
                                 "uiHeight=\"0\" hdIrPath=\"\" mtIrPath=\"\">"))
        << xml;
    EXPECT_TRUE (xml.contains ("<PARAM id=\"inputGain\" value=\"0.0\"/>"));
    EXPECT_TRUE (xml.endsWith ("/></KelmMarquett>"));

    int params = 0;
    for (int i = xml.indexOf ("<PARAM "); i >= 0; i = xml.indexOf (i + 1, "<PARAM "))
        ++params;
    EXPECT_EQ (params, 91);

    // Saving changes nothing.
    EXPECT_EQ (save (proc), blob);
}

TEST (SavedState, IgnoredBlobsChangeNothing)
{
    SavedProject project;
    const auto before = save (project.proc);
    const auto good = xmlOf (before);

    auto badMagic = before;
    static_cast<char*> (badMagic.getData())[0] = 'v';

    const std::vector<juce::MemoryBlock> ignored {
        juce::MemoryBlock (before.getData(), 8),
        badMagic,
        blobOf (good.replace ("<KelmMarquett ", "<KelmMarquettStereo ").replace ("</KelmMarquett>", "</KelmMarquettStereo>")),
        blobOf ("<KelmMarquett program=\"1\""),
        blobOf (""),
    };

    for (const auto& blob : ignored)
    {
        restore (project.proc, blob);
        EXPECT_EQ (save (project.proc), before) << xmlOf (blob).substring (0, 100);
    }
}

TEST (SavedState, RestoreEdgeCases)
{
    TempFolder tmp;
    const auto cab = tmp["cab.wav"];
    ASSERT_TRUE (writeAudio (cab, 48000.0, 1, 960));

    KelmMarquettProcessor proc;
    juce::String error;
    ASSERT_TRUE (proc.loadImpulse (0, cab, error));
    ASSERT_TRUE (proc.loadImpulse (1, cab, error));

    const auto param = [] (const char* id, const char* value) {
        return juce::String ("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
    };

    // Program 5 is only recorded; the blob's own values stand, a missing or non-finite value
    // takes the parameter's default. A root tag in other letter case is accepted.
    restore (proc, blobOf ("<kelmmarquett program=\"5\" uiScale=\"0.37272727\" uiHeight=\"260\" hdIrPath=\"\" "
                           "mtIrPath=\"relative/cab.wav\">"
                           + param ("hdDrive", "1.25") + param ("gate", "nan") + param ("tlTime", "inf")
                           + param ("mtGain", "-1e999") + "</kelmmarquett>"));

    EXPECT_EQ (proc.getCurrentProgram(), 5);
    EXPECT_EQ (proc.apvts.getRawParameterValue ("hdDrive")->load(), 1.25f);
    EXPECT_EQ (proc.apvts.getRawParameterValue ("gate")->load(), -90.0f);
    EXPECT_EQ (proc.apvts.getRawParameterValue ("tlTime")->load(), 380.0f);
    EXPECT_EQ (proc.apvts.getRawParameterValue ("mtGain")->load(), 5.0f);
    EXPECT_EQ (proc.apvts.getRawParameterValue ("mtChannel")->load(), 0.0f); // missing: default
    EXPECT_EQ (proc.uiScale.load(), 0.8f);
    EXPECT_EQ (proc.uiHeight.load(), 0);

    for (int side : { 0, 1 })
    {
        EXPECT_FALSE (proc.irLoaded[side].load());
        EXPECT_TRUE (proc.getIrPath (side).isEmpty());
        EXPECT_TRUE (proc.getIrInfo (side).isEmpty());
    }

    // Later saves keep the state type's own spelling.
    EXPECT_TRUE (xmlOf (save (proc)).contains ("> <KelmMarquett program=\"5\""));

    // Out-of-range program and non-finite scale.
    restore (proc, blobOf ("<KelmMarquett program=\"12\" uiScale=\"nan\" uiHeight=\"261\" mtIrPath=\""
                           + cab.getFullPathName() + "\"/>"));
    EXPECT_EQ (proc.getCurrentProgram(), 7);
    EXPECT_EQ (proc.uiScale.load(), 0.8f);
    EXPECT_EQ (proc.uiHeight.load(), 261);
    EXPECT_TRUE (proc.irLoaded[1].load());
    EXPECT_EQ (proc.getIrPath (1), cab.getFullPathName());
    EXPECT_EQ (proc.getIrInfo (1), "20 ms, 48.0 kHz");
    EXPECT_FALSE (proc.irLoaded[0].load());

    restore (proc, blobOf ("<KelmMarquett program=\"-3\" uiScale=\"0.3727\" uiHeight=\"261\"/>"));
    EXPECT_EQ (proc.getCurrentProgram(), 0);
    EXPECT_EQ (proc.uiScale.load(), 0.3727f);
    EXPECT_EQ (proc.uiHeight.load(), 261);

    // A path in the user's home folder is loaded from there.
    const juce::String home = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    ::setenv ("HOME", tmp.dir.getFullPathName().toRawUTF8(), 1);
    restore (proc, blobOf ("<KelmMarquett hdIrPath=\"~/cab.wav\"/>"));
    ::setenv ("HOME", home.toRawUTF8(), 1);
    EXPECT_TRUE (proc.irLoaded[0].load());
    EXPECT_EQ (proc.getIrPath (0), cab.getFullPathName());
}

// States far beyond anything a save writes, whose parsing or next save would take seconds, are
// refused at once and change nothing.
TEST (SavedState, AbsurdStatesAreRefusedQuickly)
{
    SavedProject project;
    const auto before = save (project.proc);
    const auto xml = xmlOf (before).toStdString();
    const auto rootEnd = xml.find (">", xml.find ("<KelmMarquett ")); // end of the root's start tag
    const auto rootClose = xml.rfind ("</KelmMarquett>");

    std::string attributes, paramAttributes = "<PARAM id=\"hdDrive\" value=\"1\"", references;
    for (int i = 0; i < 200000; ++i)
        attributes += " a" + std::to_string (i) + "=\"\"";
    for (int i = 0; i < 100000; ++i)
        paramAttributes += " a" + std::to_string (i) + "=\"\"";
    for (int i = 0; i < 1000000; ++i)
        references += "&amp;";

    const std::pair<const char*, std::string> cases[] = {
        { "200000 attributes on the root", xml.substr (0, rootEnd) + attributes + xml.substr (rootEnd) },
        { "100000 attributes on a parameter", xml.substr (0, rootClose) + paramAttributes + "/>" + xml.substr (rootClose) },
        { "a value of a million character references",
          xml.substr (0, rootEnd) + " note=\"" + references + "\"" + xml.substr (rootEnd) },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        restore (project.proc, blobOf (juce::String (text)));
        const auto after = save (project.proc);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
        EXPECT_EQ (after, before);
    }
}

// A number with an exponent of any length restores as a number out of range would: one too
// large like 1e999 (the default for a parameter value, the program and the scale), one too
// small as zero, here in every place a state holds numbers. The drive is read from a child of
// another type after its "PARAM" child, which the parameter state takes as the drive's.
TEST (SavedState, NumbersWithLongExponentsRestoreAsOutOfRange)
{
    struct Case
    {
        const char* text;
        float drive, gate; // a knob of 0 to 10 with default 3, and -90 to -20 dB with default -90
        int program;
        float scale;
        int height;
    };

    const Case cases[] = {
        { "1e9999999999", 3.0f, -90.0f, 0, 0.8f, 0 },
        { "1e3000000000", 3.0f, -90.0f, 0, 0.8f, 0 },
        { "1e4294967306", 3.0f, -90.0f, 0, 0.8f, 0 },
        { "-1e9999999999", 3.0f, -90.0f, 0, 0.8f, 0 },
        { "-1e999", 3.0f, -90.0f, 0, 0.8f, 0 },
        { "1e-99999", 0.0f, -20.0f, 0, 0.0f, 0 },
        { "-1e-9999999999", 0.0f, -20.0f, 0, 0.0f, 0 },
        { "1e300", 10.0f, -20.0f, 7, 1.0e6f, 1000000 },
        { "7.5e0", 7.5f, -20.0f, 7, 7.5f, 7 },
        { " -45", 0.0f, -45.0f, 0, -45.0f, 0 },
    };

    KelmMarquettProcessor proc;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const juce::String t (c.text);
        restore (proc, blobOf ("<KelmMarquett program=\"" + t + "\" uiScale=\"" + t + "\" uiHeight=\"" + t + "\">"
                               "<PARAM id=\"hdDrive\" value=\"1\"/><PARAM id=\"gate\" value=\"" + t + "\"/><OTHER id=\"hdDrive\" value=\""
                               + t + "\"/></KelmMarquett>"));
        EXPECT_EQ (proc.apvts.getRawParameterValue ("hdDrive")->load(), c.drive);
        EXPECT_EQ (proc.apvts.getRawParameterValue ("gate")->load(), c.gate);
        EXPECT_EQ (proc.getCurrentProgram(), c.program);
        EXPECT_EQ (proc.uiScale.load(), c.scale);
        EXPECT_EQ (proc.uiHeight.load(), c.height);
    }
}

// States that took earlier readers past the stack, past their element and attribute limits,
// into an endless loop or to a wrong reading: refused at once, changing nothing.
TEST (SavedState, CraftedStatesAreRefusedQuicklyAndChangeNothing)
{
    SavedProject project;
    const auto before = save (project.proc);

    auto cases = kelm::test::stackBreakingStateTexts();
    for (const auto& misread : kelm::test::misreadStateTexts())
        cases.push_back (misread);
    const std::string lt = "\xc0\xbc", quote = "\xc0\xa2";
    std::string elements = "<KelmMarquett>", attributes = "<KelmMarquett";
    for (int i = 0; i < 40000; ++i)
        elements += lt + "a/>";
    for (int i = 0; i < 18000; ++i)
        attributes += " a" + std::to_string (i) + "=" + quote + quote;
    cases.emplace_back ("40000 elements behind overlong '<'", elements + "</KelmMarquett>");
    cases.emplace_back ("18000 attributes behind overlong quotes", attributes + "/>");

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        restore (project.proc, kelm::test::blobAroundText (text));
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
        EXPECT_EQ (save (project.proc), before);
    }
}

// Every state the plug-in writes reads back the same: each program, random values, and response
// paths holding any character a Linux path can (markup, quotes, whitespace, every C0 control,
// non-ASCII of every UTF-8 length, U+FFFE/U+FFFF and private-use characters), any bytes a file
// name may have that JUCE's writer writes as references XML refuses (surrogates, code points
// past U+10FFFF up to 0x3fffff, the reader's marker) and bytes that are no UTF-8 at all but
// juce::String holds safely (Latin-1 names; table and seeded random names), each held as JUCE
// holds a file name's bytes. Restores keep an absolute path whose file does not exist.
TEST (SavedState, EveryStateThePluginWritesReadsBackTheSame)
{
    std::string controls;
    for (char c = 1; c < 32; ++c)
        controls += c;

    std::vector<std::string> paths {
        "/no such folder/cab & <amp> \"quoted\" 'single'.wav",
        "/no such folder/\ttab\nnewline\rreturn" + controls + "\x7f.wav",
        "/no such folder/\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\xef\xbb\xbf\xef\xbf\xbe\xef\xbf\xbf\xf4\x8f\xbf\xbf.wav",
        "/" + std::string (2000, '&') + controls,
    };

    for (const auto& name : kelm::test::namesWrittenAsReferences (12, 11))
        paths.push_back ("/no such folder/" + name);

    for (const auto& name : kelm::test::latin1Names())
        paths.push_back ("/no such folder/" + name);

    // Random bytes that JUCE's writer would not give back but juce::String holds safely.
    for (const auto& name : kelm::test::randomByteNames (200, 13))
        if (kelm::statexml::byteKeepingAttributeText (name).has_value() && paths.size() < 40)
            paths.push_back ("/no such folder/" + name);

    std::mt19937 rng (5);
    KelmMarquettProcessor proc;
    const int rounds = std::max (2 * proc.getNumPrograms(), static_cast<int> (paths.size()));

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        proc.setCurrentProgram (round % proc.getNumPrograms());

        // The first programs keep their own values, later rounds set random ones.
        if (round >= proc.getNumPrograms())
            for (auto* p : proc.getParameters())
                p->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));

        const auto& hd = paths[static_cast<size_t> (round) % paths.size()];
        const auto& mt = paths[static_cast<size_t> (round + 1) % paths.size()];
        kelm::StateProperties properties;
        properties.program = proc.getCurrentProgram();
        properties.irPath[0] = kelm::test::stringOfBytes (hd);
        properties.irPath[1] = kelm::test::stringOfBytes (mt);
        ASSERT_EQ (properties.irPath[0].toStdString(), hd);
        ASSERT_EQ (properties.irPath[1].toStdString(), mt);
        juce::MemoryBlock withPaths;
        kelm::writeStateBlob (proc.apvts.state, properties, withPaths);
        restore (proc, withPaths);
        ASSERT_EQ (proc.getIrPath (0).toStdString(), hd);
        ASSERT_EQ (proc.getIrPath (1).toStdString(), mt);

        const auto saved = save (proc);
        KelmMarquettProcessor fresh;
        restore (fresh, saved);
        EXPECT_TRUE (snapshotOf (fresh) == snapshotOf (proc));
        EXPECT_EQ (fresh.getIrPath (0).toStdString(), hd);
        EXPECT_EQ (fresh.getIrPath (1).toStdString(), mt);
        EXPECT_EQ (save (fresh), saved);
    }
}

namespace
{

// Loads a response file of each name, one per side, saves the project and reopens it in a
// fresh instance.
void reopenResponseFilesNamed (const std::string& hdName, const std::string& mtName)
{
    TempFolder tmp;
    const std::string names[] = { hdName, mtName };
    juce::File files[2];
    KelmMarquettProcessor proc;

    for (int side = 0; side < 2; ++side)
    {
        const auto path = tmp.dir.getFullPathName().toStdString() + "/" + names[side];
        files[side] = juce::File (kelm::test::stringOfBytes (path));
        ASSERT_EQ (files[side].getFullPathName().toStdString(), path);
        ASSERT_TRUE (writeAudio (files[side], 48000.0, 1, 960));
        juce::String error;
        ASSERT_TRUE (proc.loadImpulse (side, files[side], error)) << error;
    }

    const auto saved = save (proc);
    KelmMarquettProcessor fresh;
    restore (fresh, saved);

    for (int side = 0; side < 2; ++side)
    {
        EXPECT_TRUE (fresh.irLoaded[side].load());
        EXPECT_EQ (fresh.getIrPath (side).toStdString(), files[side].getFullPathName().toStdString());
        EXPECT_EQ (fresh.getIrInfo (side), proc.getIrInfo (side));
    }

    EXPECT_TRUE (snapshotOf (fresh) == snapshotOf (proc));
    EXPECT_EQ (save (fresh), saved);
}

} // namespace

// Response files whose names JUCE's writer writes as references XML refuses (a surrogate, a
// code point past U+10FFFF, the reader's marker) or would not give back at all (Latin-1 names)
// load, save and reopen in a fresh instance.
TEST (SavedState, ResponseFilesWithAnyNameReopen)
{
    const std::pair<std::string, std::string> projects[] = {
        { "hd \xed\xa0\x80 cab.wav", "mt \xf4\x90\x80\x80\xf8\x80\x80\x80\xf4\x8f\xbf\xbd\x01 cab.wav" },
        { "hd caf\xe9.wav", "mt Se\xf1or \xfc\xdf\xc1.wav" },
        { "\xa9 hd.wav", "\xbf\xe9 mt.wav" },
    };

    for (const auto& [hd, mt] : projects)
    {
        SCOPED_TRACE (hd);
        reopenResponseFilesNamed (hd, mt);
    }
}

// A byte-order mark before the XML and comments that name a DOCTYPE restore the project.
TEST (SavedState, ByteOrderMarkAndCommentsKeepTheProject)
{
    SavedProject project;
    const auto blob = save (project.proc);
    const auto xml = xmlOf (blob);

    const juce::String variants[] = {
        juce::String::fromUTF8 ("\xef\xbb\xbf") + xml,
        xml.replace ("?> <KelmMarquett ", "?> <!-- <!DOCTYPE x> --> <KelmMarquett ")
           .replace ("<PARAM ", "<!-- <![CDATA[ --><PARAM ")
           .replace ("</KelmMarquett>", "</KelmMarquett><!-- <!DOCTYPE KelmMarquett> -->"),
    };

    for (const auto& variant : variants)
    {
        SCOPED_TRACE (variant.substring (0, 80));
        ASSERT_NE (variant, xml);
        KelmMarquettProcessor fresh;
        restore (fresh, blobOf (variant));
        EXPECT_TRUE (snapshotOf (fresh) == snapshotOf (project.proc));
        EXPECT_EQ (save (fresh), blob);
    }
}

// juce::File drops a start that a ".." climbs past, and leaves "~name" of an unknown user as
// it is: such paths would be read in the host's working directory. They are ignored like
// relative paths, while absolute paths through ".." and "." still load.
TEST (SavedState, PathsThatAreNotAbsoluteAreIgnored)
{
    TempFolder tmp;
    const auto home = tmp["home"], work = tmp["work"];
    // (getChildFile would take a name starting with '~' as a path of its own.)
    const juce::File unexpanded (work.getFullPathName() + "/~kelm-no-such-user");
    ASSERT_TRUE (home.createDirectory() && unexpanded.createDirectory());

    // A response wherever each path would be read against the working directory.
    for (const auto& file : { home.getChildFile ("cab.wav"), work.getChildFile ("x.wav"), tmp["x.wav"],
                              unexpanded.getChildFile ("x.wav") })
        ASSERT_TRUE (writeAudio (file, 48000.0, 1, 960)) << file.getFullPathName();

    // HOME and the working directory are set back however the test ends.
    struct Surroundings
    {
        juce::String home = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
        juce::File work = juce::File::getCurrentWorkingDirectory();

        ~Surroundings()
        {
            work.setAsCurrentWorkingDirectory();
            ::setenv ("HOME", home.toRawUTF8(), 1);
        }
    } surroundings;

    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ASSERT_TRUE (work.setAsCurrentWorkingDirectory());

    const std::pair<juce::String, bool> cases[] = {
        { "~/../x.wav", false },
        { "~/../../x.wav", false },
        { "~/../../../../../../../../x.wav", false },
        { "/../x.wav", false },
        { "/./../x.wav", false },
        { "/a/../../x.wav", false },
        { "~kelm-no-such-user/x.wav", false },
        { "x.wav", false },
        { "~/cab.wav", true },
        { "~/./cab.wav", true },
        { "~/a/../cab.wav", true },
        { tmp.dir.getFullPathName() + "/work/../home/./cab.wav", true },
    };

    KelmMarquettProcessor proc;
    const auto cab = home.getChildFile ("cab.wav");
    juce::String error;

    for (const auto& [path, loads] : cases)
    {
        SCOPED_TRACE (path);
        ASSERT_TRUE (proc.loadImpulse (0, cab, error) && proc.loadImpulse (1, cab, error)) << error;
        restore (proc, blobOf ("<KelmMarquett hdIrPath=\"" + path + "\" mtIrPath=\"" + path + "\"/>"));

        for (int side : { 0, 1 })
        {
            EXPECT_EQ (proc.irLoaded[side].load(), loads);
            EXPECT_EQ (proc.getIrPath (side), loads ? cab.getFullPathName() : juce::String());
            EXPECT_EQ (proc.getIrInfo (side).isEmpty(), ! loads);
        }
    }
}

// Paths as long as the system opens (PATH_MAX - 1 bytes), every character escaped in the XML,
// restore and save again unchanged; a longer one, also once "~" is expanded, is dropped: the side
// gets no response and the next save does not keep it.
TEST (SavedState, LongestPathsRestoreAndLongerOnesAreDropped)
{
    const auto longest = static_cast<int> (kelm::longestPathBytes);
    TempFolder tmp;
    const auto home = tmp.dir.getFullPathName();
    const juce::String homePath = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    ::setenv ("HOME", home.toRawUTF8(), 1);

    const std::pair<juce::String, bool> cases[] = {
        { "/" + juce::String::repeatedString ("\"", longest - 1), true },
        { "/" + juce::String::repeatedString ("\"", longest), false },
        { "~/" + juce::String::repeatedString ("a", longest - home.length() - 1), true },
        { "~/" + juce::String::repeatedString ("a", longest - home.length()), false },
        { "~/" + juce::String::repeatedString ("a", longest - 2), false },
    };

    for (const auto& [path, kept] : cases)
    {
        SCOPED_TRACE (path.substring (0, 3) + " " + juce::String (path.length()) + " bytes");
        KelmMarquettProcessor proc;
        const auto escaped = path.replace ("\"", "&quot;");
        restore (proc, blobOf ("<KelmMarquett program=\"2\" hdIrPath=\"" + escaped + "\" mtIrPath=\"" + escaped + "\"/>"));
        EXPECT_EQ (proc.getCurrentProgram(), 2);
        EXPECT_EQ (proc.getIrPath (0), kept ? path : juce::String());
        EXPECT_EQ (proc.getIrPath (1), kept ? path : juce::String());

        const auto blob = save (proc);
        EXPECT_EQ (xmlOf (blob).contains ("hdIrPath=\"\" mtIrPath=\"\""), ! kept);
        KelmMarquettProcessor copy;
        restore (copy, blob);
        EXPECT_TRUE (snapshotOf (copy) == snapshotOf (proc));
        EXPECT_EQ (save (copy), blob);
    }

    ::setenv ("HOME", homePath.toRawUTF8(), 1);
}

namespace
{

// The summed lengths of the values of every attribute of this name in a saved text, and how many
// there are. (Values a save writes hold no '"'.)
std::pair<size_t, size_t> attributeTexts (const std::string& xml, const std::string& name)
{
    size_t length = 0, count = 0;
    const auto key = " " + name + "=\"";

    for (auto at = xml.find (key); at != std::string::npos; at = xml.find (key, at + 1), ++count)
        length += xml.find ('"', at + key.size()) - (at + key.size());

    return { length, count };
}

std::string repeated (const std::string& s, size_t n)
{
    std::string out;
    out.reserve (s.size() * n);
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

// A restore takes a state only when every state the plug-in can save from it, whatever paths and
// parameter values the user then sets, is one the reader takes again, within each of its limits.
// For each character a save writes longer than a state may hold it, in a root attribute no one
// reads, in an unknown child, and beside two paths as long as the system opens; and for states
// of many elements or attributes that lack what a save adds (a "PARAM" child for each parameter
// not named, a value for each child naming one, the root's own attributes), beside unknown
// children and children of another type naming parameters: the largest state taken restores,
// saves within the reader's limits and restores the same again, also after every knob moves and
// both sides get a response path of the longest length in the character written longest; one
// character, element or attribute more is refused whole, leaving the previous settings. Where
// the reader's byte limit is not what stops it, the largest state taken is within one character
// and one number of what the reserve for two paths and every number leaves; a state of many
// elements or attributes saves into exactly as many as the reader takes.
TEST (SavedState, LargestStatesTakenSaveIntoStatesTakenAgain)
{
    struct Kind
    {
        const char* name;
        std::string text;    // one character as a single-quoted attribute value in a state holds it
        std::string bytes;   // the bytes it reads as
        std::string written; // what a save writes for it in a value other than a path
    };

    // A Latin-1 byte is written as a byte reference in a path; elsewhere JUCE's writer writes
    // what it reads 0xe9 as before a byte that continues nothing, U+0009.
    const Kind kinds[] = {
        { "'>'", ">", ">", "&gt;" },
        { "'&'", "&amp;", "&", "&amp;" },
        { "'\"'", "\"", "\"", "&quot;" },
        { "'<'", "&lt;", "<", "&lt;" },
        { "raw e acute", "\xc3\xa9", "\xc3\xa9", "&#233;" },
        { "raw DEL", "\x7f", "\x7f", "&#127;" },
        { "'^'", "^", "^", "&#94;" },
        { "four-byte character", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "&#128512;" },
        { "marker U+10FFFD", "\xf4\x8f\xbf\xbd", "\xf4\x8f\xbf\xbd", "&#1114109;" },
        { "Latin-1 byte", "&#4194537;", "\xe9", "&#9;" },
    };

    const kelm::statexml::Limits limits;
    const auto maxBytes = limits.maxBytes;
    constexpr size_t numberProperties = 3; // program, uiScale, uiHeight

    // The longest path a response can be loaded from, in the character written longest: a byte
    // reference for every byte after the '/'.
    const auto worstPath = "/" + std::string (kelm::longestPathBytes - 1, '\xa9');
    ASSERT_EQ (kelm::statexml::byteKeepingAttributeText (worstPath)->size(),
               1 + kelm::statexml::maxAttributeTextPerByte * (kelm::longestPathBytes - 1));

    SavedProject project;
    auto& proc = project.proc;
    const auto before = save (proc);
    KelmMarquettProcessor probe;
    const auto probeReset = blobOf ("<KelmMarquett program=\"4\"/>");
    std::mt19937 rng (3);

    // The limit of the reader that stops the largest state taken, and how many of n more items
    // the state holds: characters, elements or attributes.
    enum class Limit { bytes, elements, attributes };
    struct Row
    {
        std::string name;
        Limit limit;
        std::function<std::string (size_t n)> stateOf;
        size_t refused;               // an n that is surely refused
        std::string pathBytes;        // what each path restores as
        const Kind* kind = nullptr;   // the character of a byte row
    };

    std::vector<Row> rows;

    for (const auto& kind : kinds)
    {
        // Each path as long as the system opens: '/', the characters and ".wav".
        const auto inPath = (kelm::longestPathBytes - 5) / kind.bytes.size();
        const auto pathText = "/" + repeated (kind.text, inPath) + ".wav";
        const auto junk = [text = kind.text] (size_t n) { return "'" + repeated (text, n) + ".wav'"; };
        const auto refused = maxBytes / kind.text.size() + 1;

        rows.push_back ({ std::string (kind.name) + " in root attribute", Limit::bytes, [junk] (size_t n) {
            return "<KelmMarquett program='2' junk=" + junk (n) + "/>"; }, refused, {}, &kind });
        rows.push_back ({ std::string (kind.name) + " in child", Limit::bytes, [junk] (size_t n) {
            return "<KelmMarquett program='2'><junk note=" + junk (n) + "/></KelmMarquett>"; }, refused, {}, &kind });
        rows.push_back ({ std::string (kind.name) + " beside paths", Limit::bytes, [junk, pathText] (size_t n) {
            return "<KelmMarquett program='2' hdIrPath='" + pathText + "' mtIrPath='" + pathText + "' junk=" + junk (n) + "/>"; },
                          refused, "/" + repeated (kind.bytes, inPath) + ".wav", &kind });
    }

    // Many elements or attributes, each state lacking what a save adds.
    std::string paramsWithoutValues, othersNamingParams;
    for (auto* p : proc.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->paramID.toStdString();
        paramsWithoutValues += "<PARAM id='" + id + "'/>";
        othersNamingParams += "<other id='" + id + "'/>";
    }

    const auto attributes = [] (size_t n) {
        std::string text;
        for (size_t i = 0; i < n; ++i)
            text += " a" + std::to_string (i) + "=''";
        return text;
    };

    const auto elementsRefused = static_cast<size_t> (limits.maxElements) + 1;
    const auto attributesRefused = static_cast<size_t> (limits.maxAttributes) + 1;
    rows.push_back ({ "unknown children, no PARAM child", Limit::elements, [] (size_t n) {
        return "<KelmMarquett program='2'>" + repeated ("<j/>", n) + "</KelmMarquett>"; }, elementsRefused, {} });
    rows.push_back ({ "unknown PARAM children, children of another type naming the parameters without values",
                      Limit::elements, [othersNamingParams] (size_t n) {
        return "<KelmMarquett program='2'>" + othersNamingParams + repeated ("<PARAM id='unknown'/>", n) + "</KelmMarquett>"; },
                      elementsRefused, {} });
    rows.push_back ({ "root attributes, PARAM children without values", Limit::attributes, [attributes, paramsWithoutValues] (size_t n) {
        return "<KelmMarquett program='2'" + attributes (n) + ">" + paramsWithoutValues + "</KelmMarquett>"; },
                      attributesRefused, {} });
    rows.push_back ({ "attributes of an unknown child, children of another type naming the parameters without values",
                      Limit::attributes, [attributes, othersNamingParams] (size_t n) {
        return "<KelmMarquett program='2'>" + othersNamingParams + "<j" + attributes (n) + "/></KelmMarquett>"; },
                      attributesRefused, {} });

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        const auto taken = [&] (size_t n) {
            restore (probe, probeReset);
            restore (probe, kelm::test::blobAroundText (row.stateOf (n)));
            return probe.getCurrentProgram() == 2;
        };

        size_t largest = 0, refused = row.refused;
        ASSERT_TRUE (taken (largest));
        ASSERT_FALSE (taken (refused));

        while (refused - largest > 1)
        {
            const auto n = (largest + refused) / 2;
            (taken (n) ? largest : refused) = n;
        }

        // The largest state taken, saved and restored again.
        restore (proc, before);
        const auto previous = snapshotOf (proc);
        restore (proc, kelm::test::blobAroundText (row.stateOf (largest)));
        ASSERT_EQ (proc.getCurrentProgram(), 2);

        for (int side : { 0, 1 })
            EXPECT_TRUE (proc.getIrPath (side).toStdString() == row.pathBytes);

        const auto saved = save (proc);
        EXPECT_LE (saved.getSize() - 9, maxBytes);
        KelmMarquettProcessor fresh;
        restore (fresh, saved);
        EXPECT_TRUE (snapshotOf (fresh) == snapshotOf (proc));
        EXPECT_EQ (save (fresh), saved);

        const auto xml = std::string (static_cast<const char*> (saved.getData()) + 8, saved.getSize() - 9);
        const auto oneMore = row.stateOf (largest + 1);

        if (row.limit == Limit::bytes && oneMore.size() <= maxBytes)
        {
            // What the check counts: the saved text but the paths and numbers, which count as
            // their longest.
            auto fixed = xml.size();
            for (const char* name : { "program", "uiScale", "uiHeight", "hdIrPath", "mtIrPath", "value" })
                fixed -= attributeTexts (xml, name).first;
            const auto headroom = 2 * kelm::longestPathText
                                + (attributeTexts (xml, "value").second + numberProperties) * kelm::longestNumberText;
            EXPECT_LE (fixed + headroom, maxBytes);
            EXPECT_GT (fixed + headroom + row.kind->written.size() + kelm::longestNumberText, maxBytes);
        }
        else if (row.limit != Limit::bytes)
        {
            // The save holds as many elements or attributes as the reader takes, not one fewer.
            auto fewer = limits;
            (row.limit == Limit::elements ? fewer.maxElements : fewer.maxAttributes) -= 1;
            kelm::statexml::Element root;
            EXPECT_TRUE (kelm::statexml::parseDocument (xml.data(), xml.size(), root, limits));
            EXPECT_FALSE (kelm::statexml::parseDocument (xml.data(), xml.size(), root, fewer));
        }

        // One more: refused whole.
        restore (proc, before);
        restore (proc, kelm::test::blobAroundText (oneMore));
        EXPECT_TRUE (snapshotOf (proc) == previous);
        EXPECT_EQ (save (proc), before);

        // After the largest state taken, every knob moves, the numbers change and both sides
        // get a response of the longest path in the character written longest: saved within
        // the limit, taken again, and that saves and restores the same.
        restore (proc, kelm::test::blobAroundText (row.stateOf (largest)));
        for (auto* p : proc.getParameters())
            p->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));

        kelm::StateProperties changed;
        changed.program = 5;
        changed.uiScale = 1.2345678e-5f;
        changed.uiHeight = 999999;
        changed.irPath[0] = changed.irPath[1] = kelm::test::stringOfBytes (worstPath);
        juce::MemoryBlock changedBlob;
        kelm::writeStateBlob (proc.apvts.copyState(), changed, changedBlob);
        EXPECT_LE (changedBlob.getSize() - 9, maxBytes);

        KelmMarquettProcessor later;
        restore (later, changedBlob);
        EXPECT_EQ (later.getCurrentProgram(), 5);
        EXPECT_TRUE (later.getIrPath (0).toStdString() == worstPath);
        EXPECT_TRUE (later.getIrPath (1).toStdString() == worstPath);
        KelmMarquettProcessor last;
        restore (last, save (later));
        EXPECT_TRUE (snapshotOf (last) == snapshotOf (later));
    }
}

// The restore fuzz target restores as the plug-in does: with its parameter ids, in its order,
// values within their ranges, its state type and its number of programs.
TEST (SavedState, FuzzTargetRestoresWithThePluginsParameters)
{
    KelmMarquettProcessor proc;
    juce::StringArray ids;

    for (auto* p : proc.getParameters())
    {
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);
        ids.add (ranged->paramID);
        const auto& range = ranged->getNormalisableRange();
        EXPECT_EQ (kelm::fuzz::legalValue (ranged->paramID, range.start), range.start) << ranged->paramID;
        EXPECT_EQ (kelm::fuzz::legalValue (ranged->paramID, range.end), range.end) << ranged->paramID;
    }

    EXPECT_EQ (ids, kelm::fuzz::parameterIds());
    EXPECT_EQ (proc.apvts.state.getType(), kelm::fuzz::stateType);
    EXPECT_EQ (proc.getNumPrograms(), kelm::fuzz::numPrograms);
}

// A project whose response file has gone: the side shows no response, the previous project's
// response stops playing, and the path is kept for the next save.
TEST (SavedState, MissingResponseFileKeepsThePath)
{
    SavedProject project;
    const auto blob = save (project.proc);
    const auto hdPath = project.hdFile.getFullPathName();
    ASSERT_TRUE (project.hdFile.deleteFile());

    TempFolder other;
    const auto previous = other["previous.wav"];
    ASSERT_TRUE (writeAudio (previous, 48000.0, 1, 480));

    KelmMarquettProcessor proc;
    juce::String error;
    ASSERT_TRUE (proc.loadImpulse (0, previous, error));

    restore (proc, blob);
    EXPECT_FALSE (proc.irLoaded[0].load());
    EXPECT_EQ (proc.getIrPath (0), hdPath);
    EXPECT_TRUE (proc.getIrInfo (0).isEmpty());
    EXPECT_FALSE (proc.readParams().hdIr);
    EXPECT_TRUE (proc.irLoaded[1].load());

    const auto again = save (proc);
    EXPECT_EQ (again, blob);

    // Once the file is back, the saved project loads it again.
    ASSERT_TRUE (writeAudio (project.hdFile, 48000.0, 2, 3000));
    KelmMarquettProcessor later;
    restore (later, again);
    EXPECT_TRUE (later.irLoaded[0].load());
    EXPECT_EQ (later.getIrInfo (0), "62 ms, 48.0 kHz, stereo summed to mono");
}

// Truncated, bit-flipped and random blobs: no crash, and the processor is left consistent:
// parameters in range, a valid program, a usable scale, a loaded side always with its path and
// description, and a state that survives its own round trip.
TEST (SavedState, DamagedBlobsLeaveAConsistentState)
{
    SavedProject project;
    const auto good = save (project.proc);
    std::mt19937 rng (99);

    KelmMarquettProcessor proc, copy;

    const auto check = [&proc] {
        for (auto* p : proc.getParameters())
        {
            const auto v = p->getValue();
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << p->getName (40);
        }

        ASSERT_GE (proc.getCurrentProgram(), 0);
        ASSERT_LT (proc.getCurrentProgram(), 8);
        ASSERT_TRUE (std::isfinite (proc.uiScale.load()));

        for (int side : { 0, 1 })
            if (proc.irLoaded[side].load())
                ASSERT_TRUE (proc.getIrPath (side).isNotEmpty() && proc.getIrInfo (side).isNotEmpty());
    };

    int applied = 0, fed = 0;
    const auto feed = [&] (const juce::MemoryBlock& blob) {
        if (kelm::readStateBlob (blob.getData(), (int) blob.getSize(), proc.apvts.state.getType()).isValid())
            ++applied;

        restore (proc, blob);
        check();

        // Now and then: what the processor holds saves and restores unchanged.
        if (++fed % 10 == 0)
        {
            const auto after = save (proc);
            restore (copy, after);
            ASSERT_EQ (save (copy), after) << xmlOf (after) << "\n\n" << xmlOf (save (copy)) << "\n\n" << xmlOf (blob);
        }
    };

    for (size_t n = 0; n <= good.getSize(); n += 7)
        feed (juce::MemoryBlock (good.getData(), n));

    for (int round = 0; round < 3000; ++round)
    {
        auto blob = good;
        auto* bytes = static_cast<unsigned char*> (blob.getData());
        const int flips = 1 + static_cast<int> (rng() % 6);

        for (int f = 0; f < flips; ++f)
            bytes[rng() % blob.getSize()] ^= static_cast<unsigned char> (1u << (rng() % 8));

        feed (blob);
    }

    for (int round = 0; round < 1000; ++round)
    {
        juce::MemoryBlock blob (rng() % 200);
        for (size_t i = 0; i < blob.getSize(); ++i)
            static_cast<unsigned char*> (blob.getData())[i] = static_cast<unsigned char> (rng());
        if (blob.getSize() > 8 && round % 2 == 0)
        {
            static_cast<juce::uint32*> (blob.getData())[0] = 0x21324356u;
            static_cast<juce::uint32*> (blob.getData())[1] = static_cast<juce::uint32> (blob.getSize() - 9);
        }
        feed (blob);
    }

    // Most bit flips land in values or spacing and still parse: the loop did exercise restores.
    EXPECT_GT (applied, 100);
}
