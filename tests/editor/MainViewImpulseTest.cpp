// The impulse-response row: a chosen file goes to the processor, a failure shows a warning,
// removing restores the row. Driven through the chooser's result, without a dialog.
#include "MainViewTestAccess.h"
#include "../processor/TestAudioFiles.h"

using kelm::test::MainViewRig;
using A = MainViewTestAccess;

namespace
{
struct TempFolder
{
    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("kelm_mainview_ir", "", false);
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};

// A short decaying click as a 48 kHz mono 16-bit WAV.
juce::File writeImpulse (const juce::File& file)
{
    juce::AudioBuffer<float> buffer (1, 2400);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.9f * std::exp (-0.004f * (float) i) * (i % 2 == 0 ? 1.0f : -0.5f));

    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}
} // namespace

TEST (MainViewImpulse, LoadFailRemoveAndCancel)
{
    TempFolder temp;
    MainViewRig rig;
    auto& view = *rig.view;
    auto warnings = A::captureWarnings (view);

    rig.set ("hdIr", 0.0f);
    rig.tick();
    EXPECT_EQ (A::irLoad (view, 0).getButtonText(), "Load IR...");
    EXPECT_FALSE (A::irToggle (view, 0).isEnabled());
    EXPECT_FALSE (A::irRemove (view, 0).isVisible());

    // A good file: its stem on the load button, the toggle enabled and on, the cab and mic
    // controls of that side faded, the other side untouched.
    A::chooseFile (view, 0, writeImpulse (temp.dir.getChildFile ("Room Cab.wav")));
    rig.tick();
    EXPECT_TRUE (warnings->empty());
    EXPECT_EQ (A::irLoad (view, 0).getButtonText(), "Room Cab");
    EXPECT_TRUE (A::irLoad (view, 0).getTooltip().startsWith ("Room Cab ("));
    EXPECT_TRUE (A::irToggle (view, 0).isEnabled());
    EXPECT_TRUE (A::irToggle (view, 0).getToggleState());
    EXPECT_TRUE (A::irRemove (view, 0).isVisible());
    EXPECT_FLOAT_EQ (A::cabButton (view, 0).getAlpha(), 0.4f);
    EXPECT_FLOAT_EQ (A::micPosSlider (view, 0).getAlpha(), 0.4f);
    EXPECT_EQ (A::irLoad (view, 1).getButtonText(), "Load IR...");
    EXPECT_FLOAT_EQ (A::cabButton (view, 1).getAlpha(), 1.0f);

    // A file that is not of its extension's format: the warning says so, and the previous
    // response stays.
    auto bad = temp.dir.getChildFile ("broken.wav");
    bad.replaceWithText ("this is not audio");
    A::chooseFile (view, 0, bad);
    rig.tick();
    ASSERT_EQ (warnings->size(), 1u);
    EXPECT_EQ (warnings->front().first, "Couldn't load the impulse response");
    EXPECT_EQ (warnings->front().second, "Couldn't read broken.wav (it is not a WAV file).");
    EXPECT_EQ (A::irLoad (view, 0).getButtonText(), "Room Cab");
    EXPECT_TRUE (rig.processor.getIrPath (0).endsWith ("Room Cab.wav"));

    // A cancelled dialog changes nothing.
    A::chooseFile (view, 0, juce::File());
    rig.tick();
    EXPECT_EQ (warnings->size(), 1u);
    EXPECT_EQ (A::irLoad (view, 0).getButtonText(), "Room Cab");

    // Removing: back to "Load IR...", the switch keeps its value but is disabled, the cab
    // controls are no longer faded.
    A::removeImpulse (view, 0);
    rig.tick();
    EXPECT_EQ (A::irLoad (view, 0).getButtonText(), "Load IR...");
    EXPECT_FALSE (A::irRemove (view, 0).isVisible());
    EXPECT_FALSE (A::irToggle (view, 0).isEnabled());
    EXPECT_TRUE (A::irToggle (view, 0).getToggleState());
    EXPECT_FLOAT_EQ (A::cabButton (view, 0).getAlpha(), 1.0f);
    EXPECT_TRUE (rig.processor.getIrPath (0).isEmpty());
}

TEST (MainViewImpulse, ToggleOffShowsTheFileButUnfadesTheCab)
{
    TempFolder temp;
    MainViewRig rig;
    auto& view = *rig.view;
    A::chooseFile (view, 1, writeImpulse (temp.dir.getChildFile ("mt.wav")));
    rig.set ("mtIr", 0.0f);
    rig.tick();
    EXPECT_EQ (A::irLoad (view, 1).getButtonText(), "mt");
    EXPECT_TRUE (A::irRemove (view, 1).isVisible());
    EXPECT_FLOAT_EQ (A::cabButton (view, 1).getAlpha(), 1.0f);
    for (auto* b : A::micButtons (view, 1))
        EXPECT_FLOAT_EQ (b->getAlpha(), 1.0f);

    // The file deleted from disk while loaded: no name, the tooltip starts with " (".
    temp.dir.getChildFile ("mt.wav").deleteFile();
    rig.tick();
    EXPECT_EQ (A::irLoad (view, 1).getButtonText(), "");
    EXPECT_TRUE (A::irLoad (view, 1).getTooltip().startsWith (" ("));
}

// Files chosen with the load button that are cut short, damaged or not of their extension's
// format: the choice returns promptly, the warning says what is wrong and the side is left as
// it was. Legal files of every format, with odd or empty chunks, load.
TEST (MainViewImpulse, DamagedFilesWarnPromptly)
{
    using kelm::testfiles::FileCase;
    TempFolder temp;
    MainViewRig rig;
    auto& view = *rig.view;
    auto warnings = A::captureWarnings (view);

    for (const auto& c : kelm::testfiles::impulseFileCases())
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.dir.getChildFile (c.name);
        ASSERT_TRUE (c.make (file.getFullPathName().toStdString()));
        rig.processor.clearImpulse (0);
        warnings->clear();

        ASSERT_TRUE (kelm::testfiles::returnsWithin (std::chrono::seconds (5), [&view, file] { A::chooseFile (view, 0, file); }))
            << "loading hangs";

        if (c.expect == FileCase::loads)
        {
            EXPECT_TRUE (warnings->empty());
            EXPECT_EQ (rig.processor.getIrPath (0), file.getFullPathName());
        }
        else
        {
            ASSERT_EQ (warnings->size(), 1u);
            EXPECT_EQ (warnings->front().second, kelm::testfiles::expectedWarning (c));
            EXPECT_TRUE (rig.processor.getIrPath (0).isEmpty());
        }
    }
}
