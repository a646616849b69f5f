#include "HostHarness.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fstream>
#include <unistd.h>

using namespace kelm::host;

namespace
{
// Resident memory of this process in MB.
double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) ::sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// Ignores X protocol errors, as desktop hosts do: on a bare X server without a window manager
// the framework asks for window-manager properties that do not exist, and Xlib's default
// handler would end the process. Xlib is kept loaded so the handler stays installed.
void ignoreXErrors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);
    static void* const x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 != nullptr)
        if (auto set = reinterpret_cast<SetHandler> (::dlsym (x11, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
}

// A host window holding the plug-in's editor on the desktop, as a DAW shows it.
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (juce::AudioProcessorEditor& editor)
        : juce::DocumentWindow ("host", juce::Colours::black, 0)
    {
        setContentNonOwned (&editor, true);
        setVisible (true);
    }

    ~HostWindow() override { clearContentComponent(); }
};

class EditorHostTest : public testing::TestWithParam<Target>
{
protected:
    std::unique_ptr<juce::AudioPluginInstance> plugin;

    void SetUp() override
    {
        ignoreXErrors();
        juce::String error;
        plugin = load (GetParam(), 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    void TearDown() override
    {
        plugin.reset();
        pumpMessages (20);
    }

    // Opens the editor in a window, lets it paint, closes it; returns the size it opened at.
    juce::Point<int> openAndClose (int paintMilliseconds)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return {};
        juce::Point<int> size;
        {
            HostWindow window (*editor);
            pumpMessages (paintMilliseconds);
            size = { editor->getWidth(), editor->getHeight() };
        }
        editor.reset();
        pumpMessages (5);
        return size;
    }
};

// A new instance opens the drawn window at its default size ("Large", 890 x 581); the
// framework's generic parameter list would open at another size.
TEST_P (EditorHostTest, OpensTheDrawnEditorAndClosesIt)
{
    ASSERT_TRUE (plugin->hasEditor());
    EXPECT_EQ (openAndClose (300), juce::Point<int> (890, 581));
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
}

// Opening and closing the window again and again neither crashes nor keeps memory (one
// bundle of each build and format, to keep the run short).
class EditorReopenHostTest : public EditorHostTest
{
};

TEST_P (EditorReopenHostTest, OpensAndClosesRepeatedlyWithoutLeaking)
{
    openAndClose (50); // warm up: fonts, image cache, the plug-in's one-time set-up
    openAndClose (50);
    const double before = residentMegabytes();
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ (openAndClose (10), juce::Point<int> (890, 581)) << "opening " << i;
    // Each window holds about 10 MB of images; a leaked window per opening would show as
    // hundreds of MB.
    EXPECT_LT (residentMegabytes() - before, 40.0);

    // The plug-in still works afterwards.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    buffer.clear();
    prepareStereo (*plugin, 48000.0, 256);
    plugin->processBlock (buffer, midi);
}

INSTANTIATE_TEST_SUITE_P (Bundles, EditorHostTest, testing::ValuesIn (kAllTargets),
                          [] (const testing::TestParamInfo<Target>& info)
                          { return describe (info.param).toStdString(); });

INSTANTIATE_TEST_SUITE_P (Bundles, EditorReopenHostTest,
                          testing::Values (Target { Build::mono, Format::vst3 }, Target { Build::stereo, Format::lv2 }),
                          [] (const testing::TestParamInfo<Target>& info)
                          { return describe (info.param).toStdString(); });
} // namespace
