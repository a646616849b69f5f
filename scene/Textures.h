#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

// Seeded procedural painting: the faceplate textures (tolex and control panels), the
// hand-wobbled outlines of faceplates and pedals, the soft colour washes and the main view's
// paper backdrop. Every random value comes from a juce::Random seeded at the point of use,
// so the same inputs always give the same pixels.
namespace paint
{
// One scatter layer of a texture: marks of one kind spread over a horizontal band.
struct Layer
{
    // Values of `kind`; any value other than these draws a squiggle.
    static constexpr int star = 0, dot = 1, spiral = 2, squiggle = 3;

    int kind = dot;
    int count = 0;            // number of marks; below 1 means none
    float size = 0.0f;        // mark size in pixels before the random scale
    juce::Colour colour;      // its alpha is replaced by `alpha`
    float xFrom = 0.0f;       // band start, fraction of the width
    float xTo = 1.0f;         // band end, fraction of the width
    float alpha = 1.0f;       // mark opacity 0..1
};

// What a texture is made of.
struct Recipe
{
    int seed = 0;
    juce::Colour base;                  // fills the whole image first
    std::vector<juce::Colour> palette;  // blob and stroke colours; must not be empty
    float strokeDensity = 0.0f;         // strokes per 4000 square pixels
    float strokeLength = 0.0f;          // mean stroke length in pixels
    float strokeWidth = 0.0f;           // mean stroke width scale in pixels
    float strokeAngle = 0.0f;           // mean direction in radians (0 = +x, positive toward +y)
    float angleJitter = 0.0f;           // full spread of the direction in radians
    std::vector<Layer> layers;          // painted after the strokes, in order
};

// What one call of texture() painted, and how many random draws it took.
struct TextureStats
{
    int blobs = 0, strokes = 0, marks = 0, specks = 0;
    std::int64_t draws = 0;
};

// A new ARGB image of width x height painted from the recipe. Returns a null image when
// either side is below 1 or the palette is empty.
juce::Image texture (int width, int height, const Recipe& recipe, TextureStats* stats = nullptr);

// Closed outline of a rounded rectangle with a hand-drawn, seeded radial wobble of up to
// `amplitude` units.
juce::Path wobbly (juce::Rectangle<float> area, float cornerSize, float amplitude, int seed);

// Fills the ellipse of radii (rx, ry) around (cx, cy) with a radial gradient of radius rx:
// `colour` at centreAlpha in the middle, rimAlpha at rimPosition, transparent at the edge.
void fillSoftBlob (juce::Graphics& g, float cx, float cy, float rx, float ry, juce::Colour colour,
                   juce::uint8 centreAlpha, double rimPosition, juce::uint8 rimAlpha);

// Nine soft, rim-heavy colour blobs scattered over `area`.
void paintWash (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, int seed);

// The four faceplate surfaces and the recipes and sizes they are painted with.
enum class Surface { hdTolex, mtTolex, hdPanel, mtPanel };

struct SurfaceRecipe
{
    int width = 0, height = 0;
    Recipe recipe;
};

SurfaceRecipe surfaceRecipe (Surface surface);

// texture() of the surface's recipe at its size.
juce::Image surfaceTexture (Surface surface);

// Size of the main view's backdrop (its design canvas).
inline constexpr int backdropWidth = 1100, backdropHeight = 1446;

// The main view's 1100 x 1446 paper backdrop: fibres, specks, two washes and the maple band.
juce::Image backdropImage();
} // namespace paint
