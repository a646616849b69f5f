#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Stands in for the screen behind a component: collects every area that the component or one
// of its children asks to have repainted, in the component's coordinates, and passes none of
// them on. It is installed as the component's cached image, which is where the framework
// sends a repaint request before anything else; painting the component is unaffected.
namespace kelm::test
{
class RepaintRecorder
{
public:
    explicit RepaintRecorder (juce::Component& c) : component (c), sink (new Sink (c))
    {
        component.setCachedComponentImage (sink); // the component owns it from here on
        sink->areas.clear();
    }

    ~RepaintRecorder() { component.setCachedComponentImage (nullptr); }

    const juce::RectangleList<int>& areas() const { return sink->areas; }
    bool nothingAsked() const { return sink->areas.isEmpty(); }
    void clear() { sink->areas.clear(); }

private:
    struct Sink : juce::CachedComponentImage
    {
        explicit Sink (juce::Component& c) : owner (c) {}

        void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
        bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            if (! area.isEmpty())
                areas.add (area);
            return false;
        }
        void releaseResources() override {}

        juce::Component& owner;
        juce::RectangleList<int> areas;
    };

    juce::Component& component;
    Sink* sink;

    JUCE_DECLARE_NON_COPYABLE (RepaintRecorder)
};
} // namespace kelm::test
