#include "editor/CachedLayer.h"
#include "editor/Drawing.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tamberlo
{
namespace
{

/** Paints onto a grey canvas at a pixel scale, either through a layer or directly. */
juce::Image paintAt (float scale, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image canvas (juce::Image::ARGB, (int) (120 * scale), (int) (90 * scale), true, juce::SoftwareImageType());
    juce::Graphics g (canvas);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colours::grey);
    paint (g);
    return canvas;
}

/** Pixels that differ by more than the rounding of compositing through an intermediate image. */
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto apart = [] (juce::uint8 u, juce::uint8 v) { return std::abs ((int) u - (int) v) > 2; };
            count += apart (p.getRed(), q.getRed()) || apart (p.getGreen(), q.getGreen())
                  || apart (p.getBlue(), q.getBlue()) || apart (p.getAlpha(), q.getAlpha()) ? 1 : 0;
        }
    return count;
}

TEST (CachedLayer, paintsExactlyWhatItsDrawingPaintsAtEveryScale)
{
    // A mostly transparent overlay with scattered parts: the glass plus marks far from its edges.
    auto drawing = [] (juce::Graphics& g, juce::Rectangle<float> area)
    {
        drawGlassOverlay (g, area, 6.0f);
        g.setColour (juce::Colours::red);
        g.fillRect (area.getCentreX(), area.getCentreY(), 3.0f, 1.0f);
        g.fillRect (area.getRight() - 20.0f, area.getBottom() - 9.0f, 1.0f, 1.0f);
    };

    const juce::Rectangle<int> area (7, 5, 100, 70);

    for (auto scale : { 1.0f, 2.0f })
    {
        CachedLayer layer (drawing);
        const auto direct = paintAt (scale, [&] (juce::Graphics& g)
        {
            g.addTransform (juce::AffineTransform::translation ((float) area.getX(), (float) area.getY()));
            drawing (g, area.withZeroOrigin().toFloat());
        });
        const auto cached = paintAt (scale, [&] (juce::Graphics& g) { layer.paint (g, area); });
        const auto again = paintAt (scale, [&] (juce::Graphics& g) { layer.paint (g, area); });

        EXPECT_EQ (differingPixels (direct, cached), 0) << "at scale " << scale;
        EXPECT_EQ (differingPixels (cached, again), 0) << "the second paint blits the cached pieces, at scale " << scale;
    }
}

TEST (CachedLayer, aSharedImageIsMadeOncePerNameAndScaleUntilTheSharedImagesAreReleased)
{
    CachedLayer::releaseSharedImages();
    int made = 0;
    const auto get = [&made] (const juce::String& name, float scale)
    {
        return CachedLayer::getSharedImage (name, scale, [&made]
        {
            ++made;
            return juce::Image (juce::Image::RGB, 2, 2, true, juce::SoftwareImageType());
        });
    };

    const auto first = get ("Part", 2.0f);
    EXPECT_EQ (get ("Part", 2.0f).getPixelData(), first.getPixelData());
    EXPECT_EQ (made, 1);

    get ("Part", 1.0f);
    get ("Other part", 2.0f);
    EXPECT_EQ (made, 3) << "each name and scale is a picture of its own";

    // A window opened first in a fresh process makes every picture again: what the cold benchmark relies on.
    CachedLayer::releaseSharedImages();
    EXPECT_NE (get ("Part", 2.0f).getPixelData(), first.getPixelData());
    EXPECT_EQ (made, 4);
}

} // namespace
} // namespace tamberlo
