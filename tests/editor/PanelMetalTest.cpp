/*
 * Checks that PanelMetal's render of a panel gives exactly the pixels that three ordinary JUCE
 * fills give: a vertical base gradient, the noise grain tiled from an origin at partial opacity,
 * and a faint diagonal white sheen. Each case builds both pictures from the same gradients and
 * grain. It then compares every pixel outside the hidden rectangles; hidden pixels may hold
 * anything.
 */
#include "RenderHarness.h"

#include "editor/Drawing.h"
#include "editor/PanelMetal.h"

#include <gtest/gtest.h>

#include <vector>

namespace tamberlo
{
namespace
{

/** The panel recipe's three layers as JUCE fills them, one over the other, on an image without alpha. */
juce::Image fillLayers (juce::Rectangle<int> area, const juce::ColourGradient& base, const juce::ColourGradient& sheen,
                        juce::Point<int> grainOrigin, juce::uint8 grainAlpha)
{
    // The image reaches from the origin to the area's far corner, so pixels keep the absolute
    // coordinates that the gradients and the grain's translation are given in.
    juce::Image image (juce::Image::RGB, area.getRight(), area.getBottom(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setGradientFill (base);
    g.fillRect (area);
    // The texture tiles from grainOrigin, so moving the origin changes which grain pixel lands at
    // each point of the area.
    g.setFillType (juce::FillType (noiseTexture(), juce::AffineTransform::translation (grainOrigin.toFloat())));
    g.setOpacity ((float) grainAlpha / 255.0f);
    g.fillRect (area);
    g.setGradientFill (sheen);
    g.fillRect (area);
    return image;
}

/** JUCE's fills sample a gradient at pixel centres: PanelMetal takes the gradient as they place it. */
juce::ColourGradient asFillsPlaceIt (juce::ColourGradient gradient)
{
    // Both ends move half a pixel up and left, so a gradient starting at y = 5 for the fills is
    // handed to PanelMetal starting at 4.5.
    gradient.point1 -= { 0.5f, 0.5f };
    gradient.point2 -= { 0.5f, 0.5f };
    return gradient;
}

TEST (PanelMetal, givesThePixelsOfJucesThreeFillsWhereItIsShown)
{
    struct Case { juce::Rectangle<int> area; juce::Point<int> grainOrigin; std::vector<juce::Rectangle<int>> hidden; };
    const Case cases[] {
        { { 3, 5, 120, 90 }, { 0, 0 }, {} },
        { { 480, 230, 300, 120 }, { 21, 9 }, {} },                         // crosses the grain's tile edges
        { { 40, 30, 200, 150 }, { -70, 33 }, { { 60, 50, 80, 40 } } },       // a hole: the rows on either side of it
        { { 40, 30, 200, 150 }, { 5, 5 }, { { 0, 60, 400, 20 }, { 100, 0, 30, 400 } } }, // whole rows and columns hidden
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        juce::RectangleList<int> hidden;
        for (const auto& h : c.hidden)
            hidden.addWithoutMerging (h);
        const auto area = c.area.toFloat();
        const auto base = juce::ColourGradient::vertical (Palette::panel.brighter (0.12f), area.getY(),
                                                          Palette::panel.darker (0.3f), area.getBottom());
        juce::ColourGradient sheen (juce::Colours::white.withAlpha ((juce::uint8) 0), area.getTopLeft(),
                                    juce::Colours::white.withAlpha ((juce::uint8) 0), area.getBottomRight(), false);
        // The sheen is transparent white at both corners and reaches alpha 14 only at 0.45 along
        // the diagonal, a faint band rather than a wash.
        sheen.addColour (0.45, juce::Colours::white.withAlpha ((juce::uint8) 14));
        constexpr juce::uint8 grainAlpha = 115;

        const auto filled = fillLayers (c.area, base, sheen, c.grainOrigin, grainAlpha);
        // prepareGrain receives the same alpha that the reference applies as opacity, so both use
        // the grain at equal strength.
        const PanelMetal metal { asFillsPlaceIt (base), asFillsPlaceIt (sheen), PanelMetal::prepareGrain (noiseTexture(), grainAlpha),
                                 c.grainOrigin };
        const auto rendered = metal.render (c.area, hidden);
        // The render covers only the area with its top-left at zero, so reference pixel (x, y) is
        // compared with rendered pixel (x - area.x, y - area.y).
        ASSERT_EQ (rendered.getBounds(), c.area.withZeroOrigin());

        int largest = 0;
        for (int y = c.area.getY(); y < c.area.getBottom(); ++y)
            for (int x = c.area.getX(); x < c.area.getRight(); ++x)
            {
                if (hidden.containsPoint ({ x, y }))
                    continue;
                const auto p = filled.getPixelAt (x, y), q = rendered.getPixelAt (x - c.area.getX(), y - c.area.getY());
                largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()) });
            }

        // Exact equality: any rounding difference between PanelMetal and JUCE's fills fails the
        // case.
        EXPECT_EQ (largest, 0);
    }
}

} // namespace
} // namespace tamberlo
