#include "BuildVariant.h"
#include "MainView.h"
#include "MainViewTestAccess.h"
#include "OnScreen.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "RenderFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
template <typename T>
T* findDescendant (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* hit = dynamic_cast<T*> (child))
            return hit;
        if (auto* hit = findDescendant<T> (*child))
            return hit;
    }
    return nullptr;
}

// A processor with its editor open, as a host holds them.
struct OpenWindow
{
    explicit OpenWindow (float storedScale = 0.8f, int storedHeight = 0)
    {
        processor.uiScale = storedScale;
        processor.uiHeight = storedHeight;
        open();
    }

    void open() { editor.reset (processor.createEditorIfNeeded()); }
    void close() { editor.reset(); }

    MainView& view() const { return *findDescendant<MainView> (*editor); }
    juce::ComboBox& sizeChooser() const { return view().sizeBox; }
    juce::Viewport& viewport() const { return *findDescendant<juce::Viewport> (*editor); }
    juce::Point<int> size() const { return { editor->getWidth(), editor->getHeight() }; }

    KelmMarquettProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// What the size chooser shows: an item id, or 0 with the text "Custom".
void expectChooserShows (const juce::ComboBox& chooser, int itemId)
{
    EXPECT_EQ (chooser.getSelectedId(), itemId);
    if (itemId == 0)
        EXPECT_EQ (chooser.getText(), "Custom");
}

void expectStoredSize (const KelmMarquettProcessor& processor, juce::Point<int> size)
{
    EXPECT_FLOAT_EQ (processor.uiScale.load(), (float) (size.x - 10) / 1100.0f);
    EXPECT_EQ (processor.uiHeight.load(), size.y);
}
} // namespace

TEST (EditorWindow, TheProcessorOpensTheDrawnEditor)
{
    OpenWindow window;
    EXPECT_NE (dynamic_cast<KelmMarquettEditor*> (window.editor.get()), nullptr);
    EXPECT_NE (findDescendant<MainView> (*window.editor), nullptr);
}

// The stored scale and height decide the opening size; the opened size is stored back.
TEST (EditorWindow, OpensAtTheStoredScaleAndHeight)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float scale;
        int height;
        juce::Point<int> size;
        int chooserId;
    } cases[] = {
        { 0.8f, 0, { 890, 581 }, 3 },       // a new instance: "Large"
        { 0.2f, 0, { 395, 260 }, 0 },       // clamped to 0.35, narrower than the resize limit
        { 2.0f, 0, { 1440, 944 }, 0 },      // clamped to 1.3
        { 1.0f, 5000, { 1110, 1446 }, 4 },  // no taller than the scaled canvas
        { 1.0f, 100, { 1110, 260 }, 4 },    // no lower than the minimum height
        { 0.65f, -7, { 725, 472 }, 2 },     // a negative height asks for the default
        { nan, 0, { 890, 581 }, 3 },        // not a number: the default scale
        { inf, 0, { 1440, 944 }, 0 },
        { -inf, 0, { 395, 260 }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.scale) + " / " + juce::String (c.height));
        OpenWindow window (c.scale, c.height);
        EXPECT_EQ (window.size(), c.size);
        expectStoredSize (window.processor, c.size);
        expectChooserShows (window.sizeChooser(), c.chooserId);
    }
}

// Each chooser item sets its width and the default height for it, whatever height the user
// had dragged.
TEST (EditorWindow, SizeChooserItemsSetTheirSizes)
{
    const struct
    {
        int itemId;
        juce::Point<int> size;
    } cases[] = { { 1, { 560, 363 } }, { 2, { 725, 472 } }, { 3, { 890, 581 } }, { 4, { 1110, 726 } } };

    OpenWindow window;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.itemId);
        window.editor->setSize (600, 900);
        window.sizeChooser().setSelectedId (c.itemId, juce::sendNotificationSync);
        EXPECT_EQ (window.size(), c.size);
        expectStoredSize (window.processor, c.size);
        expectChooserShows (window.sizeChooser(), c.itemId);
    }
}

TEST (EditorWindow, ChooserShowsTheNearestStepOrCustom)
{
    const struct
    {
        int width, chooserId;
    } cases[] = { { 724, 2 }, { 600, 0 }, { 560, 1 }, { 581, 1 }, { 583, 0 }, { 1110, 4 }, { 1440, 0 } };

    OpenWindow window;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        window.editor->setSize (c.width, 500);
        expectChooserShows (window.sizeChooser(), c.chooserId);
        EXPECT_FLOAT_EQ (window.view().getTransform().mat00, (float) (c.width - 10) / 1100.0f);
    }
}

TEST (EditorWindow, ReopensAtTheLastSize)
{
    OpenWindow window;
    window.editor->setSize (724, 700);
    window.close();
    window.open();
    EXPECT_EQ (window.size(), juce::Point<int> (724, 700));
    expectChooserShows (window.sizeChooser(), 2);
}

TEST (EditorWindow, ResizingTheHeightKeepsScaleAndScrollPosition)
{
    OpenWindow window;
    window.viewport().setViewPosition (0, 300);
    window.editor->setSize (890, 700);
    EXPECT_EQ (window.viewport().getViewPosition(), juce::Point<int> (0, 300));
    EXPECT_FLOAT_EQ (window.view().getTransform().mat00, 0.8f);
    EXPECT_EQ (window.view().getBounds(), juce::Rectangle<int> (0, 0, 1100, 1446));
}

// A host may squeeze the window to nothing: no scale can be had from that, so the last
// layout stays (a zero transform would be singular) and nothing is stored.
TEST (EditorWindow, TooNarrowAWindowKeepsTheLastLayout)
{
    OpenWindow window;
    for (int width : { 10, 3, 0 })
    {
        SCOPED_TRACE (width);
        window.editor->setSize (width, 400);
        EXPECT_FLOAT_EQ (window.view().getTransform().mat00, 0.8f);
        EXPECT_FLOAT_EQ (window.processor.uiScale.load(), 0.8f);
        EXPECT_EQ (window.processor.uiHeight.load(), 581);
    }
    window.editor->setSize (560, 363);
    EXPECT_FLOAT_EQ (window.view().getTransform().mat00, 0.5f);
}

// A click on a chooser leaves the keyboard focus with it after its list has closed (chosen
// from or dismissed with Escape). Arrow keys then must not pick another item: that would
// apply a program over every setting the user made, or change a setting, a note value or
// the window size behind the user's back. Return opens the list, where a choice is confirmed.
TEST (EditorWindow, ArrowKeysOnAClosedChooserChangeNothing)
{
    OpenWindow window;
    auto& view = window.view();
    window.processor.setCurrentProgram (2);
    for (auto* id : { "tremSync", "tlSync" }) // their note-value choosers are enabled only then
    {
        auto* p = window.processor.apvts.getParameter (id);
        p->setValueNotifyingHost (1.0f);
    }
    MainViewTestAccess::poll (view);
    kelm::test::OnScreen onScreen (*window.editor);
    auto* peer = window.editor->getPeer();
    ASSERT_NE (peer, nullptr);

    // Counts the changes of every parameter.
    struct Changes : juce::AudioProcessorParameter::Listener
    {
        explicit Changes (juce::AudioProcessor& p) : params (p.getParameters())
        {
            for (auto* param : params)
                param->addListener (this);
        }
        ~Changes() override
        {
            for (auto* param : params)
                param->removeListener (this);
        }
        void parameterValueChanged (int, float) override { ++count; }
        void parameterGestureChanged (int, bool) override {}

        juce::Array<juce::AudioProcessorParameter*> params;
        int count = 0;
    } changes (window.processor);
    const auto size = window.size();

    const std::pair<const char*, juce::ComboBox*> choosers[] = {
        { "program", &MainViewTestAccess::presetBox (view) },
        { "window size", &view.sizeBox },
        { "tremolo note value", &MainViewTestAccess::divBox (view, 0) },
        { "Timeline note value", &MainViewTestAccess::divBox (view, 1) },
        { "HD15 cab size", &MainViewTestAccess::cabSizeBox (view, 0) },
        { "MT15 cab size", &MainViewTestAccess::cabSizeBox (view, 1) },
    };
    // The framework takes the keyboard focus only once the display has given the window the
    // input focus, which a test running beside this one on the same display may take away.
    auto focus = [] (juce::Component& c)
    {
        for (int attempt = 0; attempt < 100 && ! c.hasKeyboardFocus (false); ++attempt)
            c.grabKeyboardFocus();
        return c.hasKeyboardFocus (false);
    };

    for (auto [name, box] : choosers)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (focus (*box));
        const int selected = box->getSelectedId();
        for (auto key : { juce::KeyPress::downKey, juce::KeyPress::downKey, juce::KeyPress::upKey, juce::KeyPress::upKey,
                          juce::KeyPress::upKey, juce::KeyPress::rightKey, juce::KeyPress::leftKey, juce::KeyPress::leftKey })
            peer->handleKeyPress (juce::KeyPress (key));
        EXPECT_EQ (box->getSelectedId(), selected);
        EXPECT_FALSE (box->isPopupActive());
    }
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (window.processor.getCurrentProgram(), 2);
    EXPECT_EQ (window.size(), size);

    auto& presets = MainViewTestAccess::presetBox (view);
    ASSERT_TRUE (focus (presets));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (presets.isPopupActive());
    presets.hidePopup();
}

// Tooltips need a tooltip window; it belongs to the window, outside the main view, whose
// layout moves its children.
TEST (EditorWindow, ShowsTheControlsTooltips)
{
    OpenWindow window;
    auto* tips = findDescendant<juce::TooltipWindow> (*window.editor);
    ASSERT_NE (tips, nullptr);
    EXPECT_EQ (tips->getParentComponent(), window.editor.get());

    juce::Button* match = nullptr;
    for (auto* child : window.view().getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Match levels")
            match = button;
    ASSERT_NE (match, nullptr);
    ASSERT_TRUE (match->getTooltip().isNotEmpty());

    tips->displayTip (match->getScreenBounds().getCentre(), match->getTooltip());
    EXPECT_TRUE (tips->isVisible());
    EXPECT_TRUE (window.editor->getLocalBounds().contains (tips->getBounds()));

    // Dark ink on light paper: legible.
    const auto tip = kelm::test::renderComponent (*tips);
    kelm::test::writePng (tip, "editor_tooltip");
    EXPECT_GT (tip.getPixelAt (tip.getWidth() / 2, 2).getBrightness(), 0.8f);
    EXPECT_GT (kelm::test::countInk (tip, tip.getBounds().reduced (4), juce::Colour (0xfff3eee2), 96), 50);
    tips->hideTip();
}

// Pictures of the whole window and of the whole scaled canvas at every chooser size, for a
// few programs, for a person to look at.
TEST (EditorWindow, RendersEverySize)
{
    const juce::String build = kelm::kTrueStereoBuild ? "stereo" : "mono";
    OpenWindow window;
    for (int program : { 0, 3, 7 })
    {
        window.processor.setCurrentProgram (program);
        for (int itemId : { 1, 2, 3, 4 })
        {
            window.editor->setSize (600, 900);
            window.sizeChooser().setSelectedId (itemId, juce::sendNotificationSync);
            MainViewTestAccess::poll (window.view());
            const auto name = build + "_program" + juce::String (program) + "_" + juce::String (window.editor->getWidth());
            const auto shot = kelm::test::renderComponent (*window.editor);
            kelm::test::writePng (shot, "editor_window_" + name);
            EXPECT_GT (kelm::test::countInk (shot, shot.getBounds(), juce::Colours::transparentBlack), shot.getWidth() * shot.getHeight() / 2);
            if (program == 0 || itemId == 3)
                kelm::test::writePng (kelm::test::renderComponent (*window.viewport().getViewedComponent()),
                                      "editor_canvas_" + name);
        }
    }
}
