#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{
// The studio scene: a drawn room with the two amp stacks, their microphones and the pedal
// lights. The room and the objects are painted in scene units (1200 wide, visible from
// y -110 to 460, floor at 398), inked, and cached as component-sized images; every paint
// composites them with a floor reflection, the light, the credit link, a vignette and grain.
// A click on either amp is reported through onAmpClicked.
class SceneView : public juce::Component
{
public:
    // What the picture shows. The owner writes it and repaints; equal states draw the same.
    struct SceneState
    {
        int focusAmp = 0;   // amp picked by the last scene click: 0 Zodadozi 15, 1 MT 15
        int hdMic = 0;      // 0 SM57, 1 Ribbon, 2 TLM 103, 3 Mix
        int mtMic = 0;
        int hdCabSize = 0;  // 0 1x12, 1 2x12, 2 4x12
        int mtCabSize = 0;
        float hdMicPos = 0.3f;
        float mtMicPos = 0.35f;
        bool hdCab = true;
        bool mtCab = true;
        bool hdOn = true;
        bool mtOn = true;
        bool riotOn = false;
        bool ydOn = false;
        bool vizuvOn = false;
        bool tremOn = false;
        bool tlOn = true;
        bool bsOn = true;

        // Mic positions closer than 0.0001 count as equal; everything else must match.
        bool operator== (const SceneState& other) const;
        bool operator!= (const SceneState& other) const { return ! operator== (other); }
    };

    // Area of the credit link, in scene units.
    static const juce::Rectangle<float> kSiteLink;

    SceneView();
    ~SceneView() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Called with 0 (Zodadozi 15, left) or 1 (MT 15, right) when an amp is clicked.
    std::function<void (int)> onAmpClicked;

    // Written by the owner, which then repaints.
    SceneState state;

    // Paints the objects layer for `state` in scene units (the scene transform already on g).
    void paintObjects (juce::Graphics& g) const;

    // The web address behind the credit link (a build setting) and the text shown for it.
    static juce::String creditAddress();
    static juce::String creditText();

    // Opens the credit link's address; opens the default browser unless replaced.
    std::function<void (const juce::URL&)> openLink;

    // Rebuild the two cached layers at the current size now (normally done by paint).
    void rebuildRoom();
    void rebuildObjects();

    // The inked layers as last built (null before the first paint), and how often each was
    // built.
    const juce::Image& roomLayer() const noexcept { return backdropCache; }
    const juce::Image& objectsLayer() const noexcept { return objectsCache; }
    int roomBuilds() const noexcept { return roomBuildCount; }
    int objectsBuilds() const noexcept { return objectsBuildCount; }
    bool isLinkHovered() const noexcept { return linkHover; }

    // Scene units to component pixels for the current size; k is 0 when the height is 0.
    float sceneScale() const noexcept;
    juce::AffineTransform sceneTransform() const noexcept;

private:
    bool linkHover = false;
    SceneState paintedState;
    juce::Image objectsCache, objectsLines, backdropCache, backdropLines;
    int roomBuildCount = 0, objectsBuildCount = 0;

    // Maps a mouse position to scene units; false when the scene has no height.
    bool toScene (const juce::MouseEvent&, juce::Point<float>& scenePoint) const;
    bool overLink (juce::Point<float> scenePoint) const;
    juce::Rectangle<int> layerBounds() const noexcept;

    void compositeLayers (juce::Graphics&) const;
    void paintLight (juce::Graphics&) const;
    void paintCredit (juce::Graphics&) const;
    void paintVignette (juce::Graphics&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneView)
};
} // namespace ui
