// Amp-knob linking: with "linkAmps" on, dragging a tone or gain knob on one amp moves the
// matching knob on the other amp by the same plain amount, as an ordinary host gesture.
#include "MainView.h"

#include <cmath>

namespace
{
// Partners of the HD15 knobs on the MT15's lead and clean channels ("" = none). The
// relation is symmetric; the MT15 side is found by searching the same table.
struct LinkRow
{
    const char* hd;
    const char* lead;
    const char* clean;
};

const LinkRow kLinks[] = {
    { "hdDrive", "mtGain", "mtCleanVol" },
    { "hdLevel", "mtMaster", "" },
    { "hdTreble", "mtLeadTreble", "mtCleanTreble" },
    { "hdMid", "mtLeadMid", "mtCleanMid" },
    { "hdBass", "mtLeadBass", "mtCleanBass" },
    { "hdPresence", "mtPresence", "mtPresence" },
};
} // namespace

juce::String MainView::linkPartner (const juce::String& id, bool lead) const
{
    for (auto& row : kLinks)
    {
        const char* mt = lead ? row.lead : row.clean;
        if (id == row.hd)
            return mt;
        if (*mt != 0 && id == mt)
            return row.hd;
    }
    return {};
}

void MainView::linkDragStarted (const juce::String& id)
{
    if (rawValue ("linkAmps") < 0.5f)
    {
        linkDrags.erase (id);
        return;
    }

    const auto partner = linkPartner (id, isOn ("mtChannel"));
    if (partner.isEmpty())
    {
        linkDrags.erase (id);
        return;
    }

    linkDrags[id] = { partner, (double) rawValue (id) };
    if (auto* param = processor.apvts.getParameter (partner))
        param->beginChangeGesture();
}

void MainView::linkValueChanged (const juce::String& id)
{
    const auto it = linkDrags.find (id);
    if (it == linkDrags.end())
        return;

    auto& drag = it->second;
    const double v = rawValue (id);
    const double delta = v - drag.lastValue;
    drag.lastValue = v;
    if (std::abs (delta) < 1e-9)
        return;

    auto* param = processor.apvts.getParameter (drag.partnerId);
    if (param == nullptr)
        return;

    const auto& range = param->getNormalisableRange();
    const double current = range.convertFrom0to1 (param->getValue());
    const double target = juce::jlimit ((double) range.start, (double) range.end, current + delta);
    param->setValueNotifyingHost (range.convertTo0to1 ((float) target));
}

void MainView::linkDragEnded (const juce::String& id)
{
    const auto it = linkDrags.find (id);
    if (it == linkDrags.end())
        return;

    if (auto* param = processor.apvts.getParameter (it->second.partnerId))
        param->endChangeGesture();
    linkDrags.erase (it);
}

void MainView::endOpenLinkGestures()
{
    for (auto& [id, drag] : linkDrags)
        if (auto* param = processor.apvts.getParameter (drag.partnerId))
            param->endChangeGesture();
    linkDrags.clear();
}
