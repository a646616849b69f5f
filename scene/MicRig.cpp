/*
 * Draws one microphone rig or three, each a boom stand with a microphone built from table-driven
 * pieces, plus one cable. micRig works out a base x from the position and travel. For each rig it
 * draws the stand and then the microphone, so the microphone sits over the boom, and it strokes
 * the cable last from the base. Every shape is read from the tables in SceneObjectTables.h. Only x
 * values are shifted by the offset m; y values are used as stored.
 */
#include "MicRig.h"

#include "Palette.h"
#include "SceneObjectTables.h"

namespace ui
{
namespace
{
using namespace ui::objects;

// A range over a constant table, so that a range-for can walk one microphone's pieces.
struct Pieces
{
    const MicPiece* first;
    const MicPiece* last;
    const MicPiece* begin() const { return first; }
    const MicPiece* end() const { return last; }
};

// Takes the table length from the array type, so each table's size comes from its own declaration.
template <size_t n>
Pieces piecesIn (const MicPiece (&table)[n]) { return { table, table + n }; }

// Kinds 0 and 1 pick their own tables; every other value, including the mix kind, falls to
// kTlm103.
Pieces piecesOf (int kind)
{
    switch (kind)
    {
        case 0:  return piecesIn (kSm57);
        case 1:  return piecesIn (kRibbon);
        default: return piecesIn (kTlm103);
    }
}

void drawMicrophone (juce::Graphics& g, float m, int kind)
{
    for (const auto& piece : piecesOf (kind))
    {
        const juce::Rectangle<float> r { m + piece.x, piece.y, piece.w, piece.h };
        g.setColour (juce::Colour (piece.argb));
        switch (piece.piece)
        {
            case Piece::body:
                g.fillRoundedRectangle (r, piece.corner);
                if (piece.outlined)
                {
                    g.setColour (sceneInk);
                    g.drawRoundedRectangle (r, piece.corner, kMicOutline);
                }
                break;
            case Piece::disc:
                g.fillEllipse (r);
                break;
            case Piece::lines:
                // Draws count horizontal lines, step apart, starting at the piece's y and spanning
                // the piece rectangle's width in the piece colour.
                for (int i = 0; i < piece.count; ++i)
                {
                    const float y = piece.y + piece.step * (float) i;
                    g.drawLine (r.getX(), y, r.getRight(), y, piece.thickness);
                }
                break;
        }
    }
}

void drawStand (juce::Graphics& g, float m)
{
    const auto& s = kStand;
    juce::Path foot;
    foot.startNewSubPath (m + s.foot[0], s.foot[1]);
    foot.lineTo (m + s.foot[2], s.foot[3]);
    foot.lineTo (m + s.foot[4], s.foot[5]);
    g.setColour (juce::Colour (s.footArgb));
    g.strokePath (foot, juce::PathStrokeType (s.footThickness, juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));

    g.setColour (juce::Colour (s.standArgb));
    g.drawLine (m + s.standX, s.standBottom, m + s.standX, s.standTop, s.standThickness);
    // The boom runs level from the top of the pole out to boomEnd.
    g.drawLine (m + s.standX, s.standTop, m + s.boomEnd, s.standTop, s.standThickness);
}
} // namespace

void micRig (juce::Graphics& g, float x, float position, int kind, float travel)
{
    const float base = x + position * travel;

    const bool mix = kind == kMixKind;
    // With the mix kind, three rigs sit at base - kMixSpacing, base and base + kMixSpacing, and
    // rig i shows kMixLineUp[i].
    const int count = mix ? 3 : 1;
    for (int i = 0; i < count; ++i)
    {
        const float m = mix ? base + kMixSpacing * (float) (i - 1) : base;
        drawStand (g, m);
        drawMicrophone (g, m, mix ? kMixLineUp[i] : kind);
    }

    // One cable, from the middle stand.
    const auto* c = kMicCable;
    juce::Path cable;
    // Starts at base rather than at an outer rig, so with the mix kind the cable leaves the middle
    // stand.
    cable.startNewSubPath (base + c[0], c[1]);
    cable.cubicTo (base + c[2], c[3], base + c[4], c[5], base + c[6], c[7]);
    g.setColour (juce::Colour (kMicCableArgb));
    g.strokePath (cable, juce::PathStrokeType (kMicCableThickness, juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::butt));
}
} // namespace ui
