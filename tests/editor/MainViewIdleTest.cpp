// What the 30 Hz tick costs while nobody watches: a view that cannot be seen polls and paints
// nothing, and one that can be seen repaints only what changed.
#include "MainViewTestAccess.h"

#include "OnScreen.h"
#include "RepaintRecorder.h"

using A = MainViewTestAccess;

namespace
{
// A main view in a window on the screen, its repaint requests recorded.
struct ShownView
{
    ShownView()
    {
        window.setSize (MainView::kWidth, MainView::kHeight);
        window.addAndMakeVisible (view);
    }

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            view.timerCallback();
    }

    void setParameter (const char* id, float plain)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    KelmMarquettProcessor processor;
    juce::Component window;
    MainView view { processor };
    kelm::test::OnScreen onScreen { window };
    kelm::test::RepaintRecorder asked { view };
};
} // namespace

TEST (MainViewIdle, SteadyLevelsRepaintNothingAndANewLevelOnlyItsNeedle)
{
    ShownView shown;
    ASSERT_TRUE (shown.view.isShowing());

    for (const float peak : { 0.0f, 0.25f })
    {
        SCOPED_TRACE (peak);
        shown.processor.meterHd = shown.processor.meterMt = peak;
        shown.ticks (90);   // three seconds: the needles settle
        shown.asked.clear();
        shown.ticks (30);
        EXPECT_TRUE (shown.asked.nothingAsked()) << shown.asked.areas().getBounds().toString();
    }

    shown.processor.meterHd = 0.5f;
    shown.ticks (1);
    const auto hdMeter = A::meter (shown.view, 0).getBounds();
    EXPECT_FALSE (shown.asked.nothingAsked());
    for (auto r : shown.asked.areas())
        EXPECT_TRUE (hdMeter.contains (r)) << r.toString();
}

TEST (MainViewIdle, HiddenViewPollsAndPaintsNothingAndCatchesUpWhenShownAgain)
{
    ShownView shown;
    shown.ticks (30);
    const float hdLevel = A::meter (shown.view, 0).levelDb;
    const auto scene = A::scene (shown.view).state;

    // Hidden (a minimised window is not showing either) while the amps play and the host
    // changes parameters.
    shown.window.setVisible (false);
    shown.processor.meterHd = 1.0f;
    shown.processor.meterMt = 0.25f;
    shown.setParameter ("hdMic", 3.0f);
    shown.setParameter ("riotOn", 1.0f);
    shown.asked.clear();   // the footswitch's attachment has redrawn it
    shown.ticks (30);
    EXPECT_TRUE (shown.asked.nothingAsked()) << shown.asked.areas().getBounds().toString();
    EXPECT_EQ (A::meter (shown.view, 0).levelDb, hdLevel);
    EXPECT_TRUE (A::scene (shown.view).state == scene);

    // The first tick after showing again shows the state of now: the needles stand at the
    // current levels instead of swinging up from where they were.
    shown.window.setVisible (true);
    shown.asked.clear();
    shown.ticks (1);
    EXPECT_EQ (A::meter (shown.view, 0).levelDb, ui::VUMeter::targetDb (1.0f));
    EXPECT_EQ (A::meter (shown.view, 1).levelDb, ui::VUMeter::targetDb (0.25f));
    EXPECT_EQ (A::scene (shown.view).state.hdMic, 3);
    EXPECT_TRUE (A::scene (shown.view).state.riotOn);
    EXPECT_TRUE (A::control (shown.view, "hdMix57")->isVisible());
    EXPECT_FALSE (shown.asked.nothingAsked());

    // From there on the needles follow as usual.
    shown.processor.meterHd = 0.0f;
    shown.ticks (1);
    EXPECT_NEAR (A::meter (shown.view, 0).levelDb, 0.75f * ui::VUMeter::targetDb (1.0f) + 0.25f * -82.0f, 1.0e-4f);
}
