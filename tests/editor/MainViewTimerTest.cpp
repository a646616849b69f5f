// What one poll of the processor shows: lit buttons, shown and hidden knob sets, dimming,
// meters, the preset chooser and the level-match readout.
#include "MainViewTestAccess.h"

#include <cmath>
#include <functional>

using kelm::test::MainViewRig;
using A = MainViewTestAccess;

namespace
{
// Texts of the lit buttons in a row.
juce::StringArray lit (const juce::OwnedArray<juce::TextButton>& buttons)
{
    // Texts are collected in button order, so comparing against a one-element array asserts that
    // exactly one button in the row is lit. Two lit buttons, or none, would fail the comparison.
    juce::StringArray texts;
    for (auto* b : buttons)
        if (b->getToggleState())
            texts.add (b->getButtonText());
    return texts;
}

// Looks up a choice row by parameter ID. An unknown ID throws instead of returning a dangling
// reference, and gtest reports the uncaught exception as a failure of the running test.
const juce::OwnedArray<juce::TextButton>& choiceButtons (MainView& v, const char* paramId)
{
    for (auto* group : A::choices (v))
        if (group->paramId == paramId)
            return group->buttons;
    throw std::runtime_error ("no such choice row");
}

// Neither helper checks for null, so they are only used with IDs the view is known to create.
bool shown (MainViewRig& rig, const char* id) { return rig.control (id)->isVisible(); }
float alphaOf (MainViewRig& rig, const char* id) { return rig.control (id)->getAlpha(); }
} // namespace

TEST (MainViewTimer, OneTickShowsTheParameters)
{
    struct Case
    {
        const char* name;
        std::function<void (MainViewRig&)> set;
        std::function<void (MainViewRig&)> check;
    };

    // Mic values map to button texts as SM57 = 0, Ribbon = 1 and Mix = 3, as the checks show;
    // selecting Mix is what reveals that side's three mix knobs. A Yellow Drive channel dims the
    // other channel's knobs to 0.4. A synced effect dims its rate or time knob to about 0.35,
    // disables it and enables its note box, and a free-running effect does the reverse.
    const Case cases[] = {
        { "HD15 on Mix: Mix lit, its three mix knobs shown, the MT15's hidden",
          [] (MainViewRig& r) { r.set ("hdMic", 3); r.set ("mtMic", 1); },
          [] (MainViewRig& r)
          {
              EXPECT_EQ (lit (A::micButtons (*r.view, 0)), juce::StringArray ("Mix"));
              EXPECT_EQ (lit (A::micButtons (*r.view, 1)), juce::StringArray ("Ribbon"));
              for (auto* id : { "hdMixRibbon", "hdMix103", "hdMix57" })
                  EXPECT_TRUE (shown (r, id)) << id;
              for (auto* id : { "mtMixRibbon", "mtMix103", "mtMix57" })
                  EXPECT_FALSE (shown (r, id)) << id;
          } },
        { "MT15 on Mix, HD15 on SM57",
          [] (MainViewRig& r) { r.set ("hdMic", 0); r.set ("mtMic", 3); },
          [] (MainViewRig& r)
          {
              EXPECT_EQ (lit (A::micButtons (*r.view, 0)), juce::StringArray ("SM57"));
              EXPECT_EQ (lit (A::micButtons (*r.view, 1)), juce::StringArray ("Mix"));
              EXPECT_FALSE (shown (r, "hdMix57"));
              EXPECT_TRUE (shown (r, "mtMix57"));
          } },
        { "choice rows light the current option",
          [] (MainViewRig& r) { r.set ("riotVoice", 2); r.set ("tlPing", 1); r.set ("bsType", 0); r.set ("ydChannel", 0); },
          [] (MainViewRig& r)
          {
              EXPECT_EQ (lit (choiceButtons (*r.view, "riotVoice")), juce::StringArray ("Vint"));
              EXPECT_EQ (lit (choiceButtons (*r.view, "tlPing")), juce::StringArray ("Ping-pong"));
              EXPECT_EQ (lit (choiceButtons (*r.view, "bsType")), juce::StringArray ("Room"));
              EXPECT_EQ (lit (choiceButtons (*r.view, "ydChannel")), juce::StringArray ("A - drive"));
              EXPECT_FLOAT_EQ (alphaOf (r, "ydAGain"), 1.0f);
              EXPECT_FLOAT_EQ (alphaOf (r, "ydBLevel"), 0.4f);
          } },
        { "Yellow Drive channel B dims the A knobs",
          [] (MainViewRig& r) { r.set ("ydChannel", 1); },
          [] (MainViewRig& r)
          {
              EXPECT_EQ (lit (choiceButtons (*r.view, "ydChannel")), juce::StringArray ("B - dist"));
              for (auto* id : { "ydAGain", "ydATone", "ydALevel" })
                  EXPECT_FLOAT_EQ (alphaOf (r, id), 0.4f) << id;
              for (auto* id : { "ydBGain", "ydBTone", "ydBLevel" })
                  EXPECT_FLOAT_EQ (alphaOf (r, id), 1.0f) << id;
          } },
        { "tremolo synced, Timeline free",
          [] (MainViewRig& r) { r.set ("tremSync", 1); r.set ("tlSync", 0); },
          [] (MainViewRig& r)
          {
              EXPECT_NEAR (alphaOf (r, "tremRate"), 0.35f, 0.005f);
              EXPECT_FALSE (r.control ("tremRate")->isEnabled());
              EXPECT_TRUE (A::divBox (*r.view, 0).isEnabled());
              EXPECT_FLOAT_EQ (alphaOf (r, "tlTime"), 1.0f);
              EXPECT_TRUE (r.control ("tlTime")->isEnabled());
              EXPECT_FALSE (A::divBox (*r.view, 1).isEnabled());
          } },
        { "Timeline synced",
          [] (MainViewRig& r) { r.set ("tremSync", 0); r.set ("tlSync", 1); },
          [] (MainViewRig& r)
          {
              EXPECT_FLOAT_EQ (alphaOf (r, "tremRate"), 1.0f);
              EXPECT_FALSE (A::divBox (*r.view, 0).isEnabled());
              EXPECT_NEAR (alphaOf (r, "tlTime"), 0.35f, 0.005f);
              EXPECT_FALSE (r.control ("tlTime")->isEnabled());
              EXPECT_TRUE (A::divBox (*r.view, 1).isEnabled());
          } },
        { "MT15 lead channel shows the lead set",
          [] (MainViewRig& r) { r.set ("mtChannel", 1); },
          [] (MainViewRig& r)
          {
              for (auto* id : { "mtGain", "mtLeadTreble", "mtLeadMid", "mtLeadBass", "mtOverdrive" })
                  EXPECT_TRUE (shown (r, id)) << id;
              for (auto* id : { "mtCleanVol", "mtCleanTreble", "mtCleanMid", "mtCleanBass", "mtBoost" })
                  EXPECT_FALSE (shown (r, id)) << id;
          } },
        { "MT15 clean channel shows the clean set",
          [] (MainViewRig& r) { r.set ("mtChannel", 0); },
          [] (MainViewRig& r)
          {
              for (auto* id : { "mtGain", "mtLeadTreble", "mtLeadMid", "mtLeadBass", "mtOverdrive" })
                  EXPECT_FALSE (shown (r, id)) << id;
              for (auto* id : { "mtCleanVol", "mtCleanTreble", "mtCleanMid", "mtCleanBass", "mtBoost" })
                  EXPECT_TRUE (shown (r, id)) << id;
          } },
        { "cabinet buttons name their state",
          [] (MainViewRig& r) { r.set ("hdCab", 0); r.set ("mtCab", 1); },
          [] (MainViewRig& r)
          {
              EXPECT_EQ (A::cabButton (*r.view, 0).getButtonText(), "Cab off");
              EXPECT_EQ (A::cabButton (*r.view, 1).getButtonText(), "Cab on");
          } },
        { "the scene follows mics, cabinets and pedals",
          [] (MainViewRig& r) { r.set ("hdMic", 2); r.set ("mtCabSize", 2); r.set ("tlOn", 0); r.set ("riotOn", 1); r.set ("mtMicPos", 0.9f); },
          [] (MainViewRig& r)
          {
              const auto& s = A::scene (*r.view).state;
              EXPECT_EQ (s.hdMic, 2);
              EXPECT_EQ (s.mtCabSize, 2);
              EXPECT_FALSE (s.tlOn);
              EXPECT_TRUE (s.riotOn);
              EXPECT_NEAR (s.mtMicPos, 0.9f, 1e-6f);
          } },
    };

    // Each case starts from the state the previous ones left: the poll must not depend on a
    // fresh view.
    MainViewRig rig;
    // Order matters because state carries over from case to case. For example, "Timeline synced"
    // must set tremSync back to 0, since the case before it left it at 1.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.set (rig);
        rig.tick();
        c.check (rig);
    }
}

// A freshly built view must already reflect program 7 with no tick. Expectations are read from the
// processor's raw values, so they hold whatever that program contains. For the meter, one step
// covers a quarter of the gap to silence: -30 + 0.25 × (-52) = -43 dB.
TEST (MainViewTimer, BuiltViewAlreadyShowsTheProcessorState)
{
    KelmMarquettProcessor processor;
    processor.setCurrentProgram (7);
    const bool lead = processor.apvts.getRawParameterValue ("mtChannel")->load() > 0.5f;
    // lround turns a stored choice value such as 2.9999 into the integer the buttons' micValue
    // property is compared against.
    const int hdMic = (int) std::lround (processor.apvts.getRawParameterValue ("hdMic")->load());

    MainView view (processor);
    EXPECT_EQ (MainViewTestAccess::control (view, "mtGain")->isVisible(), lead);
    EXPECT_EQ (MainViewTestAccess::control (view, "mtCleanVol")->isVisible(), ! lead);
    for (auto* b : A::micButtons (view, 0))
        EXPECT_EQ (b->getToggleState(), (int) b->getProperties()["micValue"] == hdMic);
    // Preset IDs are the program index plus one, because JUCE reserves item ID 0 for "nothing
    // selected". Program 7 therefore shows as ID 8.
    EXPECT_EQ (A::presetBox (view).getSelectedId(), 8);
    EXPECT_EQ (A::irLoad (view, 0).getButtonText(), "Load IR...");

    // The meters have made one step from -30 dB towards silence (-82 dB).
    EXPECT_NEAR (A::meter (view, 0).levelDb, -30.0f + 0.25f * (-82.0f + 30.0f), 0.01f);
}

// A scene click must update both the view's highlighted amp and the scene's focusAmp within the
// same call, with no poll in between. Clicking 0 afterwards checks that focus also moves back.
TEST (MainViewTimer, SceneClickFocusesTheAmpWithinTheSameCall)
{
    MainViewRig rig;
    auto& scene = A::scene (*rig.view);
    EXPECT_EQ (scene.state.focusAmp, 0);

    scene.onAmpClicked (1);
    EXPECT_EQ (A::highlightedAmp (*rig.view), 1);
    EXPECT_EQ (scene.state.focusAmp, 1);

    scene.onAmpClicked (0);
    EXPECT_EQ (scene.state.focusAmp, 0);
}

// SM57 is the third button (index 2) but carries value 0. A fresh counter per click makes the
// counts per click. The second click lands on an already lit button and must still open and close
// exactly one host gesture.
TEST (MainViewTimer, MicButtonSendsOneGestureEvenWhenAlreadyLit)
{
    MainViewRig rig;
    auto& sm57 = *A::micButtons (*rig.view, 0)[2];
    ASSERT_EQ (sm57.getButtonText(), "SM57");

    for (int click = 0; click < 2; ++click)
    {
        kelm::test::GestureCounter counter (rig.param ("hdMic"));
        kelm::test::clickOn (sm57);
        EXPECT_EQ (counter.begins, 1);
        EXPECT_EQ (counter.ends, 1);
        EXPECT_FLOAT_EQ (rig.raw ("hdMic"), 0.0f);
    }
}

// The chooser must follow program changes made by the processor without firing onChange, which
// would apply the program a second time. A user selection must still apply it.
TEST (MainViewTimer, PresetChooserFollowsTheProgramWithoutApplyingIt)
{
    MainViewRig rig;
    auto& box = A::presetBox (*rig.view);
    EXPECT_EQ (box.getNumItems(), rig.processor.getNumPrograms());

    int applied = 0;
    // Keeps the view's own handler so the wrapper can count calls and still apply the preset.
    // Replacing it outright would drop the program change checked below.
    auto chosen = box.onChange;
    box.onChange = [&] { ++applied; chosen(); };

    rig.processor.setCurrentProgram (3);
    rig.tick();
    EXPECT_EQ (box.getSelectedId(), 4);
    EXPECT_EQ (applied, 0);

    // A synchronous notification runs the handler before the checks; ID 6 applies program 5.
    box.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ (applied, 1);
    EXPECT_EQ (rig.processor.getCurrentProgram(), 5);
}

// Size IDs 1 to 4 report scales 0.5, 0.65, 0.8 and 1.0. sendNotificationSync makes the callback
// run before each check.
TEST (MainViewTimer, SizeChooserReportsTheScale)
{
    MainViewRig rig;
    float chosen = 0.0f;
    rig.view->onScaleChosen = [&] (float s) { chosen = s; };

    const std::pair<int, float> items[] = { { 1, 0.5f }, { 2, 0.65f }, { 3, 0.8f }, { 4, 1.0f } };
    for (auto [id, scale] : items)
    {
        rig.view->sizeBox.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (chosen, scale) << id;
    }
}

// The key is the difference in tenths of a dB, rounded: 1.01 and 1.04 both give 10, so the second
// step causes no repaint, and 1.06 gives 11. With matching switched off the key becomes -9999,
// which is distinct from the -9998 used for NaN.
TEST (MainViewTimer, LevelMatchReadoutRepaintsOnlyWhenItsTenthsChange)
{
    MainViewRig rig;
    rig.set ("matchLevels", 1);

    const struct
    {
        float diffDb;
        float key;
    } steps[] = {
        { 1.01f, 10.0f }, { 1.04f, 10.0f }, { 1.06f, 11.0f },
        // A difference that is not a number gets a key of its own, so the readout is
        // redrawn (empty) and recovers with the next real value.
        { std::nanf (""), -9998.0f }, { 1.06f, 11.0f },
    };
    for (auto& s : steps)
    {
        rig.processor.matchDiffDb = s.diffDb;
        rig.tick();
        EXPECT_FLOAT_EQ (A::matchReadoutKey (*rig.view), s.key) << s.diffDb;
    }

    rig.set ("matchLevels", 0);
    rig.tick();
    EXPECT_FLOAT_EQ (A::matchReadoutKey (*rig.view), -9999.0f);
}

// Differences within ±0.2 dB read "levels even". A positive difference asks for more MT 15, and a
// negative one names the other amp with the magnitude. Values show one decimal, so 0.26 reads
// +0.3. NaN and both infinities give an empty text.
TEST (MainViewTimer, LevelMatchReadoutText)
{
    const struct
    {
        float diffDb;
        const char* text;
    } cases[] = {
        { 0.0f, "levels even" },
        { 0.2f, "levels even" },
        { -0.2f, "levels even" },
        { 0.26f, "MT 15 +0.3 dB to match" },
        { 2.5f, "MT 15 +2.5 dB to match" },
        { -3.0f, "Handsome +3.0 dB to match" },
        { std::nanf (""), "" },
        { INFINITY, "" },
        { -INFINITY, "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (A::matchReadoutText (c.diffDb), c.text) << c.diffDb;
}
