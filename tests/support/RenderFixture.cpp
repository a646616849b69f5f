/*
 * Paints components or paint functions into cleared ARGB software images, writes them as PNGs to
 * the folder named by KELM_RENDER_DIR, and compares or samples their pixels. renderComponent sizes
 * the image from the component times scale and hands a scaling paint function to renderWith.
 * countDifferentPixels underlies samePixels, and countInk counts pixels that stand out from a
 * known background.
 */
#include "RenderFixture.h"

#include <cstdlib>

namespace kelm::test
{
juce::Image renderComponent (juce::Component& component, float scale)
{
    // Each size is rounded and clamped to at least 1, so a zero-sized component still gives a 1x1
    // image; width 100 at scale 1.5 gives 150.
    const int w = juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale));
    const int h = juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale));
    return renderWith (w, h, [&] (juce::Graphics& g)
    {
        // The transform lets the component paint in its own coordinates across the scaled image.
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, true);
    });
}

juce::Image renderWith (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true,
                       juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        paint (g);
    }
    return image;
}

juce::File renderDirectory()
{
    juce::File dir (KELM_RENDER_DIR);
    dir.createDirectory();
    return dir;
}

juce::File writePng (const juce::Image& image, const juce::String& name)
{
    auto file = renderDirectory().getChildFile (name + ".png");
    // The old file is deleted first because FileOutputStream appends to an existing file.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // If the stream does not open, the file is still returned but not written.
    if (out.openedOk())
        png.writeImageToStream (image, out);
    return file;
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b)
{
    // Returning -1 makes samePixels, which checks for 0, treat images of different sizes as
    // different.
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return -1;
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                ++n;
    return n;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    return a.isValid() && b.isValid() && countDifferentPixels (a, b) == 0;
}

int countInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, int tolerance)
{
    // Clipping keeps getPixelAt in bounds; an area at (-5,-5) of size 10x10 counts only the 5x5
    // corner.
    area = area.getIntersection (image.getBounds());
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // The largest channel difference decides, so with tolerance 24 a pixel off by 25 in
            // alpha alone counts as ink.
            const int d = juce::jmax (std::abs ((int) c.getRed() - (int) background.getRed()),
                                      std::abs ((int) c.getGreen() - (int) background.getGreen()),
                                      std::abs ((int) c.getBlue() - (int) background.getBlue()),
                                      std::abs ((int) c.getAlpha() - (int) background.getAlpha()));
            if (d > tolerance)
                ++n;
        }
    return n;
}
} // namespace kelm::test
