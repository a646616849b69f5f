#include "InkFilters.h"

#include <cmath>
#include <vector>

namespace ui
{
namespace
{
const juce::Colour paperColour { 0xfff3eee2 };
const juce::Colour pencilColour { 0xff3a3f4f };

// A 0..1 component as a byte: 0 at or below 0, 255 at or above 1, else rounded.
juce::uint8 toByte (float v)
{
    return v <= 0.0f ? 0 : (v >= 1.0f ? 255 : (juce::uint8) juce::roundToInt (v * 255.0f));
}

// Calls change (colour) for every pixel with some alpha and writes back what it returns.
// Pixels are read unpremultiplied and written premultiplied (BitmapData's own rules). ARGB
// images are walked directly, and a run of equal pixels is worked out once: painted layers
// are mostly flat areas.
template <typename Change>
void changePaintedPixels (juce::Image& image, Change&& change)
{
    if (! image.isValid())
        return;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    if (image.getFormat() != juce::Image::ARGB)
    {
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
            {
                const auto c = data.getPixelColour (x, y);
                if (c.getAlpha() != 0)
                    data.setPixelColour (x, y, change (c));
            }
        return;
    }

    juce::uint32 lastIn = 0;
    juce::PixelARGB lastOut;
    for (int y = 0; y < data.height; ++y)
    {
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));
        for (int x = 0; x < data.width; ++x, ++pixel)
        {
            const auto in = pixel->getNativeARGB();
            if (pixel->getAlpha() == 0)
                continue;
            if (in != lastIn)
            {
                lastIn = in;
                lastOut = change (juce::Colour (pixel->getUnpremultiplied())).getPixelARGB();
            }
            *pixel = lastOut;
        }
    }
}

// Luminance of an unpremultiplied colour over light grey: a transparent pixel reads 0.92.
float luminanceOnGrey (juce::Colour c)
{
    const float a = c.getFloatAlpha();
    return (0.3f * c.getFloatRed() + 0.59f * c.getFloatGreen() + 0.11f * c.getFloatBlue()) * a + 0.92f * (1.0f - a);
}
} // namespace

void desaturate (juce::Image& image)
{
    changePaintedPixels (image, [] (juce::Colour c)
    {
        const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
        const float m = 0.3f * r + 0.59f * g + 0.11f * b;
        return juce::Colour::fromRGBA (toByte (m + (r - m) * 0.9f), toByte (m + (g - m) * 0.9f),
                                       toByte (m + (b - m) * 0.9f), c.getAlpha());
    });
}

void liftToPaper (juce::Image& image, float amount)
{
    changePaintedPixels (image, [amount] (juce::Colour c)
    {
        return c.interpolatedWith (paperColour.withAlpha (c.getAlpha()), amount);
    });
}

juce::Image pencilLines (const juce::Image& source, float strength, float threshold)
{
    const int w = source.getWidth(), h = source.getHeight();
    if (w < 1 || h < 1)
        return {};

    juce::Image lines (juce::Image::ARGB, w, h, true);
    if (w < 3 || h < 3)
        return lines;

    // Luminance, with transparent areas reading as light grey so painted outlines count.
    std::vector<float> lum ((size_t) w * (size_t) h);
    {
        const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
        auto* l = lum.data();
        if (source.getFormat() == juce::Image::ARGB)
        {
            juce::uint32 lastIn = 0;
            float lastLum = luminanceOnGrey (juce::Colour());
            for (int y = 0; y < h; ++y)
            {
                const auto* pixel = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (y));
                for (int x = 0; x < w; ++x, ++pixel, ++l)
                {
                    if (pixel->getNativeARGB() != lastIn)
                    {
                        lastIn = pixel->getNativeARGB();
                        lastLum = luminanceOnGrey (juce::Colour (pixel->getUnpremultiplied()));
                    }
                    *l = lastLum;
                }
            }
        }
        else
        {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    *l++ = luminanceOnGrey (src.getPixelColour (x, y));
        }
    }

    const juce::Image::BitmapData out (lines, juce::Image::BitmapData::writeOnly);
    juce::Random rng (9);
    const float nearThreshold = threshold > 0.0f ? 0.999f * threshold * threshold : 0.0f;
    for (int y = 1; y < h - 1; ++y)
    {
        const float* above = lum.data() + (size_t) ((y - 1) * w);
        const float* row = above + w;
        const float* below = row + w;
        for (int x = 1; x < w - 1; ++x)
        {
            const float gx = (above[x + 1] + 2.0f * row[x + 1] + below[x + 1])
                           - (above[x - 1] + 2.0f * row[x - 1] + below[x - 1]);
            const float gy = (below[x - 1] + 2.0f * below[x] + below[x + 1])
                           - (above[x - 1] + 2.0f * above[x] + above[x + 1]);
            // Most of a layer is flat: skip the square root well below the threshold.
            const float squared = gx * gx + gy * gy;
            if (squared < nearThreshold)
                continue;
            const float mag = std::sqrt (squared);
            if (mag > threshold)
            {
                const float r = rng.nextFloat();
                const float alpha = strength * juce::jmin ((mag - threshold) * 1.8f, 1.0f) * (0.75f + 0.25f * r);
                out.setPixelColour (x, y, pencilColour.withAlpha (toByte (alpha)));
            }
        }
    }
    return lines;
}
} // namespace ui
