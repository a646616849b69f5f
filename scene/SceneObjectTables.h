#pragma once

#include <juce_graphics/juce_graphics.h>

// Geometry and colours of the studio scene's objects: the piano and what stands around it,
// the pedalboard, the two amp stacks and the microphones. All values are scene units (the
// amps in their own group units); colours are 0xAARRGGBB. Kept as tables so that each row
// can be read against the drawing it makes.
namespace ui::objects
{
// A simple filled shape. The meaning of `v` depends on the kind:
//   rect, ellipse, lacquer:  x, y, width, height
//   rounded:                 x, y, width, height, corner
//   quad:                    x1, y1, x2, y2, x3, y3, x4, y4 (corners in drawing order)
// Shapes of the amp heads are given relative to a moving top edge (see their tables).
enum class Kind { rect, ellipse, rounded, quad, lacquer };

struct Shape
{
    Kind kind;
    float v[8];
    juce::uint32 argb; // unused for lacquer, which has its own gradient
};

//==============================================================================
// Upright piano.

// Black lacquer: a diagonal gradient with one sheen band.
struct Stop { float position; juce::uint32 argb; };
inline constexpr Stop kLacquerStops[] { { 0.0f, 0xff2a2a2e }, { 0.35f, 0xff0e0e10 },
                                        { 0.7f, 0xff1b1b1f }, { 1.0f, 0xff08080a } };

// From the floor shadow down to the felt strip above the keys.
inline constexpr Shape kPianoBody[] {
    { Kind::ellipse, { 310, 390, 580, 24 }, 0x591d2a1a },          // floor shadow
    { Kind::lacquer, { 334, 152, 22, 238 }, 0 },                   // side cheeks
    { Kind::lacquer, { 844, 152, 22, 238 }, 0 },
    { Kind::rounded, { 328, 146, 544, 12, 3 }, 0xff0d0d0f },       // top lid
    { Kind::lacquer, { 356, 158, 488, 106 }, 0 },                  // upper front panel
    { Kind::rect,    { 380, 168, 440, 3 }, 0x1fffffff },
    { Kind::quad,    { 520, 160, 560, 160, 600, 262, 560, 262 }, 0x0dffffff },
    { Kind::quad,    { 700, 160, 716, 160, 736, 262, 720, 262 }, 0x0fffffff },
    { Kind::ellipse, { 516, 208, 88, 36 }, 0x2e5a5a60 },
    { Kind::rect,    { 352, 262, 496, 9 }, 0xff151517 },
    { Kind::rect,    { 352, 262, 496, 2 }, 0x33ffffff },
    { Kind::quad,    { 364, 271, 836, 271, 848, 300, 352, 300 }, 0xff0b0b0d }, // open fallboard
    { Kind::rect,    { 470, 280, 260, 6 }, 0xff000000 },
    { Kind::rect,    { 470, 280, 260, 1.5f }, 0x33ffffff },
    { Kind::rect,    { 352, 298, 496, 4 }, 0xd9b9964c },           // felt strip
};

// Keyboard: 52 white keys of an 88-key piano starting at A.
struct Keyboard
{
    float x = 352, top = 302, width = 496, height = 24;
    int whiteKeys = 52;
    Stop whiteStops[3] { { 0.0f, 0xffe6e1d6 }, { 0.2f, 0xfffbfaf6 }, { 1.0f, 0xffeeebe3 } };
    float jointThickness = 0.5f;
    juce::uint32 jointArgb = 0xffbdb6a6;
    const char* letters = "ABCDEFG";   // white key names, from the lowest key
    const char* sharpened = "ACDFG";   // white keys followed by a black key
    float blackOffset = -0.3f, blackWidth = 0.6f; // in key pitches
    float blackHeight = 15, blackCorner = 1;
    Stop blackStops[3] { { 0.0f, 0xff111111 }, { 0.85f, 0xff252525 }, { 1.0f, 0xff555555 } };
};
inline constexpr Keyboard kKeyboard {};

// From the key front shade to the legs.
inline constexpr Shape kPianoBase[] {
    { Kind::rect,    { 352, 323, 496, 3 }, 0x24000000 },           // key front shade
    { Kind::lacquer, { 318, 296, 36, 34 }, 0 },                    // key blocks
    { Kind::lacquer, { 846, 296, 36, 34 }, 0 },
    { Kind::lacquer, { 336, 326, 528, 14 }, 0 },                   // key bed
    { Kind::rect,    { 336, 327, 528, 2 }, 0x2effffff },
    { Kind::lacquer, { 358, 340, 484, 46 }, 0 },                   // lower front panel
    { Kind::rect,    { 352, 386, 496, 9 }, 0xff0c0c0e },           // toe rail
    { Kind::lacquer, { 336, 340, 22, 58 }, 0 },                    // legs
    { Kind::lacquer, { 842, 340, 22, 58 }, 0 },
};

// Three brass pedals, each shaded across from its leftmost x to that x + 6.
inline constexpr Shape kPianoPedals[] {
    { Kind::quad, { 582, 387, 590, 387, 592, 394, 580, 394 }, 0 },
    { Kind::quad, { 596, 387, 604, 387, 606, 394, 594, 394 }, 0 },
    { Kind::quad, { 610, 387, 618, 387, 620, 394, 608, 394 }, 0 },
};
inline constexpr float kPianoPedalShade = 6;
inline constexpr juce::uint32 kPianoPedalDark = 0xff9a6f22, kPianoPedalLight = 0xfff2d27a;

//==============================================================================
// Around the piano.

// Embroidered runners: on the lid, down the left cheek, down the right cheek.
inline constexpr float kRunners[][4] { { 326, 136, 548, 16 }, { 326, 144, 18, 92 }, { 856, 144, 18, 112 } };

struct Stitch
{
    juce::uint32 cloth = 0xfff3f1ea, thread = 0xffc0282d;
    float cell = 16;
    float diamond[8] { 8, 2, 11, 5, 8, 8, 5, 5 };          // corners, relative to the cell
    float squares[2][4] { { 2, 10, 3, 3 }, { 11, 10, 3, 3 } };
};
inline constexpr Stitch kStitch {};

// Fringe under the runners: six threads each, starting x, top, bottom.
struct Fringe { float x, top, bottom; };
inline constexpr Fringe kFringes[] { { 329, 236, 248 }, { 859, 256, 268 } };
inline constexpr int kFringeThreads = 6;
inline constexpr float kFringeStep = 2.6f, kFringeThickness = 1.2f;
inline constexpr juce::uint32 kFringeArgb = 0xfff3f1ea;

// Piano stool, with the seam along the seat.
inline constexpr Shape kStool[] {
    { Kind::ellipse, { 470, 398, 140, 12 }, 0x4d1d2a1a },          // shadow
    { Kind::rect,    { 532, 364, 14, 34 }, 0xff3a3a3c },           // column
    { Kind::rounded, { 514, 392, 52, 6, 3 }, 0xff2a2a2c },         // foot
    { Kind::rounded, { 472, 338, 136, 30, 12 }, 0xff8a4e2b },      // seat
    { Kind::rounded, { 478, 341, 124, 7, 4 }, 0xb3b06a3c },        // highlight
};
inline constexpr float kStoolSeam[6] { 486, 362, 540, 368, 594, 362 }; // start, control, end
inline constexpr float kStoolSeamThickness = 2;
inline constexpr juce::uint32 kStoolSeamArgb = 0xb35e331b;

// Floor box: white outline with two rails and twelve slats, a dark strip and a scrawl.
struct FloorBox
{
    float outline[5] { 652, 334, 118, 60, 3 }; // x, y, w, h, corner
    float thickness = 2.2f;
    float rails[2] { 354, 376 };               // y of the two horizontal lines
    float slatX = 660, slatStep = 9.5f, slatThickness = 1;
    int slats = 12;
    juce::uint32 argb = 0xfff0f0ec;
    Shape strip { Kind::rounded, { 658, 338, 78, 14, 4 }, 0xff232326 };
    // Two sub-paths of two quadratic segments each: start, then (control, end) twice.
    float scrawl[2][10] { { 664, 368, 684, 354, 704, 368, 724, 382, 744, 368 },
                          { 662, 388, 688, 376, 714, 388, 734, 398, 760, 386 } };
    float scrawlThickness = 4;
    juce::uint32 scrawlArgb = 0xff1a1a1c;
};
inline constexpr FloorBox kFloorBox {};

// Pedalboard on the floor, its six pedals in chain order and their lights and knobs.
inline constexpr Shape kPedalboard { Kind::rounded, { 478, 408, 254, 34, 5 }, 0xe64a3b2e };
inline constexpr float kPedalX[6] { 488, 528, 568, 608, 646, 686 };
inline constexpr float kPedalW[6] { 34, 34, 34, 34, 38, 38 };
inline constexpr float kPedalTop = 412, kPedalHeight = 24, kPedalCorner = 4;
inline constexpr float kPedalLightY = 418, kPedalLightSize = 5.2f;
inline constexpr juce::uint32 kPedalLit = 0xffff4a2a, kPedalUnlit = 0xff5a1a14;
inline constexpr float kPedalKnobY = 429, kPedalKnobSize = 8;
inline constexpr juce::uint32 kPedalKnobArgb = 0xffd8d2c4;

// Cables from the pedalboard to each amp: start, two control points, end.
inline constexpr float kBoardCables[2][8] { { 478, 424, 420, 444, 330, 434, 250, 420 },
                                            { 732, 424, 800, 444, 880, 434, 950, 420 } };
inline constexpr float kBoardCableThickness = 2;
inline constexpr juce::uint32 kBoardCableArgb = 0xb33a2a44;

//==============================================================================
// Amp stacks, in group units: each stack is scaled about its centre line c on the floor and
// placed with that line at p.
inline constexpr float kStackScale = 0.94f, kStackFloor = 398, kCabinetFloor = 396;

// Rug under the amp last clicked.
struct Rug
{
    float top = 388, height = 32;
    float widthFactor = 0.62f, minHalfWidth = 150;
    juce::uint32 fill = 0x22c0282d, dash = 0xffc0282d;
    float thickness = 3;
    float pattern[2] { 8, 6 };
};
inline constexpr Rug kRug {};

// Tolex covering with specks and a highlight strip.
struct Tolex
{
    juce::uint32 argb = 0xff1d1d1f;
    float areaPerSpeck = 28, speckSize = 1.4f;
    juce::uint32 lightSpeck = 0x12ffffff, darkSpeck = 0x12000000;
    float highlight[4] { 3, 2, -6, 3 }; // x, y inset; width change; height
    float highlightCorner = 1.5f;
    juce::uint32 highlightArgb = 0x12ffffff;
    float outlineThickness = 2.5f;
};
inline constexpr Tolex kTolex {};

// Woven grille cloth: rows of small dots, every other row shifted by half a step.
struct Grille
{
    juce::uint32 cloth = 0xff4a4a48, weave = 0xffb4b4ae;
    float step = 2.6f, shift = 1.3f, dotW = 1.4f, dotH = 1.2f;
};
inline constexpr Grille kGrille {};

inline constexpr int kSpeakerColumns[3] { 1, 2, 2 };
inline constexpr int kSpeakerRows[3] { 1, 1, 2 };
inline constexpr float kSpeakerDiameter = 0.82f; // of the smaller cell side
inline constexpr float kMicLeadIn = 24;          // mic line left of the first speaker column's centre

inline constexpr juce::uint32 kPowerAmpShadow = 0x592a1840;
inline constexpr float kPoweredOff = 0.45f, kCabinetOff = 0.5f;
inline constexpr juce::uint32 kCaptionArgb = 0xff2a2a2c;
inline constexpr float kCaptionFont = 19;

// A small toggle switch: a disc, a lever from below the disc's centre up past it, a ring.
struct Toggle
{
    float size = 6;
    float leverFrom[2] { 3, 3 }, leverTo[2] { 1.5f, -4 }; // relative to the disc's top-left
    float leverThickness = 1.8f, ringThickness = 0.8f;
    juce::uint32 disc = 0xffc9c9c6, lever = 0xffe8e8e4;
};
inline constexpr Toggle kToggle {};

// What every stack has: its centre line c and place p, cabinet widths and heights by size,
// the floor shadow, how its speakers show, how high the head sits above the cabinet, how far
// the microphone travels and the caption.
struct Stack
{
    float c, p;
    float width[3], height[3];
    float shadow[4];
    float cabinetCorner;
    float speakerMargin;
    juce::uint32 speakerArgb;
    float headAbove;
    float micTravel;
    float caption[4];
    const char* captionText;
};

// An input socket: a disc and its ring (y below the panel's top).
struct Socket
{
    float area[4];
    juce::uint32 argb, ring;
    float thickness;
};

//------------------------------------------------------------------------------
// Zodadozi 15 (left).
struct HdStack
{
    Stack stack { 220, 168, { 224, 264, 272 }, { 160, 168, 236 }, { 90, 392, 260, 20 },
                  6, 4, 0x26000000, 88, 44, { 70, 429, 300, 26 }, "Zodadozi 15 - left" };
    float capSize = 11, capCorner = 3;
    juce::uint32 capArgb = 0xff0c0c0d;
    float baffle[4] { 11, 10, 22, 20 };    // x, y inset from the cabinet; width and height taken off
    float grilleInset[2] { 14, 43 };       // from the cabinet's top-left
    float grilleNarrower = 6;              // than the baffle
    float pipingY = 40, grilleFoot = 3;    // grille ends 3 above the baffle's foot
    juce::uint32 pipingArgb = 0xffeeebe2;
    float pipingCorner = 7, pipingThickness = 2.6f;
    float badge[4] { 4, -12, 26, 8 };      // from the baffle's left and bottom edges
    juce::uint32 badgeArgb = 0xff3a3a3a;

    // Head, relative to its top edge hy = cabinet top - 88.
    Shape handle { Kind::rounded, { 190, -6, 60, 8, 3 }, 0xff0c0c0d };
    float head[4] { 102, 0, 236, 88 };
    float headCorner = 6;
    float headCaps[2][2] { { 102, 0 }, { 327, 0 } };
    float headGrille[4] { 115, 11, 210, 37 };
    float headPiping[5] { 112, 8, 216, 72, 7 };
    float headPipingLine[3] { 113, 327, 48 }; // from x, to x, at y
    float headPipingThickness = 2.4f;

    // Control panel, relative to its top edge py = hy + 54.
    float panelBelowHead = 54;
    float panel[5] { 132, 0, 176, 24, 12 };
    juce::uint32 panelTop = 0xffdcdcd8, panelBottom = 0xffa9a9a4;
    float panelOutline = 1.4f;
    float labelX = 196, labelStep = 20.5f, labelY = 2, labelW = 18, labelH = 2.5f;
    juce::uint32 labelArgb = 0xff1a1a1b;
    float toggleX[2] { 141, 155 };
    float toggleY = 12;
    float pilot[4] { 169, 6, 14, 14 };
    juce::uint32 pilotArgb = 0xff101011;
    float lamp[4] { 171.5f, 8.5f, 9, 9 };
    juce::uint32 lampOn = 0xffff3b2a, lampOff = 0xff6a1a14;
    float glint[4] { 173.5f, 10, 3, 2.4f };
    juce::uint32 glintOn = 0xb2ffffff, glintOff = 0x4cffffff;
    float knobX = 205, knobStep = 20.5f, knobY = 15, knobRadius = 4.5f;
    float pointerHalfBase = 2.2f, pointerLength = 8.5f, pointerHub = 2.2f;
    juce::uint32 knobArgb = 0xff101011;
    float knobDot = 0.8f;
    juce::uint32 knobDotArgb = 0xff6a6a6a;
    float knobAngles[6] { -0.5f, 0.1f, 0.0f, 0.0f, 0.05f, -1.1f }; // radians, clockwise from up
    Socket socket { { 292, 10, 8, 8 }, 0xff101011, 0xffc9c9c6, 1.2f };
};
inline constexpr HdStack kHd {};

//------------------------------------------------------------------------------
// MT 15 (right).
struct MtStack
{
    Stack stack { 980, 1034, { 240, 268, 276 }, { 190, 194, 240 }, { 830, 392, 300, 20 },
                  9, 6, 0x38000000, 74, 38, { 830, 429, 300, 26 }, "MT 15 - right" };
    float grilleInset[4] { 9, 10, 18, 20 };  // x, y inset; width and height taken off
    juce::uint32 grilleArgb = 0xff141415, latticeArgb = 0xff2c2c2e;
    float latticeStep = 3.4f, latticeThickness = 0.8f;
    juce::uint32 frameArgb = 0x22ffffff;
    float frameThickness = 1.5f;

    // Head, relative to its top edge hy = cabinet top - 74.
    Shape feet[2] { { Kind::rounded, { 896, 68, 12, 6, 2 }, 0xff0a0a0b },
                    { Kind::rounded, { 1052, 68, 12, 6, 2 }, 0xff0a0a0b } };
    float body[5] { 882, 0, 196, 70, 3 };
    juce::uint32 bodyTop = 0xff2a2a2d, bodyBottom = 0xff18181a;
    float bodyOutline = 2.2f;

    // Perforated front: rows of holes leaving the label corner and a slanted clear area.
    int holeRows = 11, holesPerRow = 45;
    float holeX = 890, holeStep = 4, holeY = 6, rowStep = 3.6f, oddRowShift = 2;
    float rowSpan = 38, columnSpan = 180;
    float clearU = 0.36f, labelT = 0.38f, labelU = 0.8f, slantT = 0.32f, slant = 0.5f;
    float holeSize = 2.2f;
    juce::uint32 holeArgb = 0xff4a4a4e;

    float label[4] { 1032, 5, 36, 13 };
    const char* labelText = "MT15";
    juce::uint32 labelArgb = 0xffc8332e;
    float labelFont = 11;

    // Control strip, relative to its top edge py = hy + 47.
    float stripBelowHead = 47;
    float strip[5] { 886, 0, 188, 19, 2 };
    juce::uint32 stripArgb = 0xff121213, stripEdge = 0x40ffffff;
    float stripEdgeThickness = 0.8f;
    Shape endCaps[2] { { Kind::rounded, { 888, 2, 2.6f, 15, 1.3f }, 0xffc9c9c6 },
                       { Kind::rounded, { 1069.4f, 2, 2.6f, 15, 1.3f }, 0xffc9c9c6 } };
    float toggles[3][2] { { 894, 10 }, { 903, 10 }, { 1051, 9 } }; // x, disc top below py
    int knobs = 10;
    float knobX = 920, knobStep = 13.4f, knobY = 12, knobSize = 7.2f;
    juce::uint32 knobArgb = 0xff08080a;
    float pointerLength = 2.5f, pointerPhase = 0.6f, pointerThickness = 0.9f;
    juce::uint32 pointerArgb = 0xd9ffffff;
    float knobLabel[4] { -3, 2, 6, 1 }; // x from the knob centre, y below py, w, h
    juce::uint32 knobLabelArgb = 0x80ffffff;
    float bracketY = 17;
    float brackets[2][2] { { 933.4f, 987 }, { 987, 1027.2f } };
    float bracketThickness = 0.7f;
    juce::uint32 bracketArgb = 0x73ffffff;
    Socket socket { { 1061, 8, 6, 6 }, 0xff08080a, 0xffc9c9c6, 1 };
};
inline constexpr MtStack kMt {};

//==============================================================================
// Microphone rig, in group units with the floor at 396..398.
struct Stand
{
    float foot[6] { 8, 398, 26, 390, 44, 398 };  // tripod: x from the mic line, y
    float footThickness = 4;
    juce::uint32 footArgb = 0xff141010;
    float standX = 26, standBottom = 390, standTop = 330, boomEnd = 2;
    float standThickness = 4;
    juce::uint32 standArgb = 0xff1c1716;
};
inline constexpr Stand kStand {};

inline constexpr int kMixLineUp[3] { 1, 2, 0 }; // Ribbon, TLM 103, SM57 from left to right
inline constexpr int kMixKind = 3;
inline constexpr float kMixSpacing = 30;

// One piece of a microphone, its x measured from the mic's centre line.
//   body:  a rounded rectangle (x, y, w, h, corner), filled, and outlined when `outlined`
//   disc:  an ellipse in (x, y, w, h)
//   lines: `count` horizontal lines from x to x + w, the first at y, then every `step`
enum class Piece { body, disc, lines };
struct MicPiece
{
    Piece piece;
    float x, y, w, h, corner;
    juce::uint32 argb;
    bool outlined;
    int count;
    float step, thickness;
};

inline constexpr MicPiece kSm57[] {
    { Piece::body,  -6,   310, 12, 50, 5, 0xff3b3f45, true,  0, 0, 0 },
    { Piece::body,  -7.5f, 298, 15, 16, 6, 0xffa9afb6, true,  0, 0, 0 }, // grille
    { Piece::lines, -5,   303, 10, 0,  0, 0xff6b7178, false, 3, 4, 1.2f },
};
inline constexpr MicPiece kRibbon[] {
    { Piece::body,  -13, 294, 26, 44, 6, 0xff2a2522, true,  0, 0, 0 },
    { Piece::body,  -9,  299, 18, 34, 3, 0xffb8925a, false, 0, 0, 0 },  // grille
    { Piece::lines, -9,  302, 18, 0,  0, 0xff6e5230, false, 7, 5, 1.4f }, // slots
    { Piece::body,  -4,  338, 8,  18, 1, 0xff2a2522, true,  0, 0, 0 },  // neck
};
inline constexpr MicPiece kTlm103[] {
    { Piece::body,  -11,  314, 22, 44, 4, 0xffc4c8cd, true,  0, 0, 0 },
    { Piece::body,  -11,  294, 22, 24, 11, 0xffdfe3e7, true, 0, 0, 0 },  // head
    { Piece::lines, -10,  298, 20, 0,  0, 0xffa7adb4, false, 5, 4, 1.1f }, // mesh
    { Piece::disc,  -2.4f, 327.6f, 4.8f, 4.8f, 0, 0xfff2c75c, false, 0, 0, 0 }, // badge
};
inline constexpr float kMicOutline = 2;

// The stand's cable along the floor: start, two control points, end (x from the rig's base).
inline constexpr float kMicCable[8] { 26, 396, 80, 428, 140, 416, 200, 438 };
inline constexpr float kMicCableThickness = 2;
inline constexpr juce::uint32 kMicCableArgb = 0xcc3a2a44;
} // namespace ui::objects
