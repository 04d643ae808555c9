/*
 * Compares RasterLayer's pixel drawing with what juce::Graphics gives for the same shapes: traces
 * filled down or up to a baseline, gradient fills, stroked traces with gaps, rectangles, sprites
 * and clipping. Each picture is made twice on a grey canvas at an editor scale. One copy goes
 * through a layer that is begun, drawn into and painted, and the other straight through a scaled
 * Graphics context. The two are then compared within tolerances that allow for the rasterisers'
 * rounding.
 */
#include "RenderHarness.h"
#include "editor/RasterLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tamberlo;

namespace
{
    // The plot leaves 10 px at the sides, 8 above and 12 below, so anything drawn past the plot
    // still lands on the canvas where a comparison sees it.
    const juce::Rectangle<int> area (0, 0, 120, 80);
    const juce::Rectangle<float> plot (10.0f, 8.0f, 100.0f, 60.0f);
    const auto background = juce::Colour (0xFF202428);

    juce::Image canvas (float scale)
    {
        // Rounded up so a fractional scale still covers the whole area: at 0.78125 the canvas is
        // 94 by 63 pixels.
        juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) area.getWidth() * scale),
                           (int) std::ceil ((float) area.getHeight() * scale), false, juce::SoftwareImageType());
        image.clear (image.getBounds(), background);
        return image;
    }

    /** The layer's picture, started on the grey canvas and blitted onto another copy of it. */
    juce::Image throughLayer (RasterLayer& layer, float scale, const std::function<void (RasterLayer&)>& draw)
    {
        // The layer starts from its own copy of the grey canvas, and what it paints is blitted
        // onto a second copy through the same scale transform the reference uses.
        layer.begin (area, scale, canvas (scale));
        draw (layer);
        auto result = canvas (scale);
        juce::Graphics g (result);
        g.addTransform (juce::AffineTransform::scale (scale));
        layer.paint (g);
        return result;
    }

    juce::Image throughGraphics (float scale, const std::function<void (juce::Graphics&)>& draw)
    {
        auto result = canvas (scale);
        juce::Graphics g (result);
        g.addTransform (juce::AffineTransform::scale (scale));
        draw (g);
        return result;
    }

    /** A jagged trace with steep edges, flat runs and a gap, one value per pixel column of the plot. */
    std::vector<float> jaggedTrace()
    {
        std::vector<float> ys;
        // 100 values starting at x = 10, so the last point sits at x = 109, one pixel short of the
        // plot's right edge.
        for (int i = 0; i < (int) plot.getWidth(); ++i)
        {
            // Every 17th column from column 0 jumps 35 px up; column 0 lands at y = -5, above the
            // plot's top.
            const auto spike = i % 17 == 0 ? -35.0f : 0.0f;
            const auto flat = i >= 60 && i < 70;
            ys.push_back (flat ? 40.0f : 30.0f + 12.0f * std::sin ((float) i * 0.7f) + spike);
        }
        return ys;
    }

    /** The closed path a filled trace stands for: down to the baseline at both ends. */
    juce::Path tracePath (const std::vector<float>& ys, float baseline)
    {
        juce::Path path;
        // Closing from the last point straight down to the baseline at the plot's right edge gives
        // the fill its right side, one column past the last value.
        path.startNewSubPath (plot.getX(), baseline);
        for (size_t i = 0; i < ys.size(); ++i)
            path.lineTo (plot.getX() + (float) i, ys[i]);
        path.lineTo (plot.getRight(), baseline);
        path.closeSubPath();
        return path;
    }

    /** Share of pixels whose channels differ by more than tolerance. */
    double shareDiffering (const juce::Image& a, const juce::Image& b, int tolerance)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += test::coloursClose (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance) ? 0 : 1;
        // A fraction of all pixels; b is read at a's size.
        return (double) count / (a.getWidth() * a.getHeight());
    }
}

// The layer replaces path fills of per-column traces, so at every editor scale it must give what the path
// fill gives, within the rounding of the two rasterisers.
TEST (RasterLayer, traceFillsMatchPathFillsAtEveryScale)
{
    struct Case { float scale; bool downwards; };
    const auto ys = jaggedTrace();
    const auto colour = juce::Colour (0xFF6B8CA8).withAlpha (0.45f);

    for (auto c : { Case { 1.0f, true }, Case { 2.0f, true }, Case { 0.78125f, true }, Case { 1.0f, false }, Case { 2.0f, false } })
    {
        const auto baseline = c.downwards ? plot.getBottom() : plot.getY();
        // Only the reference path gets the clamped trace, while the layer is handed the raw
        // values. For a hanging fill, the y = -5 spike at column 0 becomes 8, so the layer has to
        // keep that column to its baseline by itself.
        auto clamped = ys;
        for (auto& y : clamped)
            y = c.downwards ? std::min (y, baseline) : std::max (y, baseline);

        RasterLayer layer;
        const auto ours = throughLayer (layer, c.scale, [&] (RasterLayer& l)
        {
            l.fillToBaseline (ys, plot.getX(), plot.getRight(), baseline, c.downwards, colour);
        });
        const auto reference = throughGraphics (c.scale, [&] (juce::Graphics& g)
        {
            g.setColour (colour);
            g.fillPath (tracePath (clamped, baseline));
        });

        // No channel may be off by more than 12 anywhere, and under 1% of pixels may be off by
        // more than 3, so only small edge rounding passes.
        EXPECT_LE (test::maxChannelDifference (ours, reference), 12) << "scale " << c.scale << (c.downwards ? " standing" : " hanging");
        EXPECT_LT (shareDiffering (ours, reference, 3), 0.01) << "scale " << c.scale << (c.downwards ? " standing" : " hanging");
    }
}

TEST (RasterLayer, aVerticalGradientFillFollowsTheGradient)
{
    const std::vector<float> ys (101, plot.getY()); // the last point on the plot's right edge: a rectangle
    const juce::ColourGradient gradient (juce::Colours::teal.withAlpha (0.55f), 0.0f, plot.getY(),
                                         juce::Colours::teal.withAlpha (0.12f), 0.0f, plot.getBottom(), false);
    RasterLayer layer;
    const auto ours = throughLayer (layer, 1.0f, [&] (RasterLayer& l)
    {
        l.fillToBaseline (ys, plot.getX(), plot.getRight(), plot.getBottom(), true, gradient);
    });
    const auto reference = throughGraphics (1.0f, [&] (juce::Graphics& g)
    {
        g.setGradientFill (gradient);
        g.fillRect (plot);
    });

    // Only rounding is allowed, so the ramp from 0.55 to 0.12 alpha has to match row by row.
    EXPECT_LE (test::maxChannelDifference (ours, reference), 3);
}

// Lines join round instead of mitred, so only a few pixels at the sharpest corners may differ noticeably.
TEST (RasterLayer, traceLinesFollowStrokedPathsAndBreakAtGaps)
{
    auto ys = jaggedTrace();
    // Columns 40 to 44 become NaN; the reference breaks its path there, so the layer must also
    // leave a gap rather than join column 39 to column 45.
    for (size_t i = 40; i < 45; ++i)
        ys[i] = std::numeric_limits<float>::quiet_NaN();

    for (const auto scale : { 1.0f, 2.0f })
    {
        RasterLayer layer;
        const auto ours = throughLayer (layer, scale, [&] (RasterLayer& l)
        {
            l.strokeTrace (ys, plot.getX(), 1.2f, juce::Colours::yellow.withAlpha (0.85f));
        });
        const auto reference = throughGraphics (scale, [&] (juce::Graphics& g)
        {
            juce::Path path;
            bool drawing = false;
            for (size_t i = 0; i < ys.size(); ++i)
            {
                if (! std::isfinite (ys[i])) { drawing = false; continue; }
                const juce::Point<float> p (plot.getX() + (float) i, ys[i]);
                if (drawing) path.lineTo (p); else path.startNewSubPath (p);
                drawing = true;
            }
            g.setColour (juce::Colours::yellow.withAlpha (0.85f));
            // Butt ends keep the reference's strokes from reaching past columns 39 and 45 into the
            // gap.
            g.strokePath (path, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        });

        // A threshold of 60 per channel ignores antialiasing shades and counts only pixels where
        // one picture has the line and the other has not.
        EXPECT_LT (shareDiffering (ours, reference, 60), 0.01) << "scale " << scale;

        // Nothing is drawn in the gap, away from the ends' antialiasing.
        const auto gapX = (int) ((plot.getX() + 42.0f) * scale);
        // Column 42 of the trace lies two columns inside each side of the gap, and every pixel of
        // it must equal the bare canvas exactly.
        for (int y = 0; y < ours.getHeight(); ++y)
            EXPECT_EQ (ours.getPixelAt (gapX, y), canvas (scale).getPixelAt (gapX, y)) << "scale " << scale << " row " << y;
    }
}

TEST (RasterLayer, rectanglesAndSpritesMatchTheGraphicsContext)
{
    // Cleared transparent, so the rounded corners stay see-through and the sprite's alpha has to
    // be blended, not copied.
    juce::Image sprite (juce::Image::ARGB, 26, 15, true, juce::SoftwareImageType());
    {
        juce::Graphics g (sprite);
        g.setColour (juce::Colours::orange);
        g.fillRoundedRectangle (sprite.getBounds().toFloat(), 3.0f);
    }

    struct Case { juce::Rectangle<float> rect; };
    // A one-pixel column, fractional edges on every side, a thin row straddling pixel boundaries,
    // and the whole area.
    for (auto c : { Case { { 20.0f, 10.0f, 1.0f, 50.0f } }, Case { { 33.4f, 20.25f, 2.0f, 30.5f } },
                    Case { { 12.5f, 30.75f, 80.0f, 1.5f } }, Case { { 0.0f, 0.0f, 120.0f, 80.0f } } })
    {
        RasterLayer layer;
        // Alpha 0x59 makes the fill translucent, so errors in blending show in the channels as
        // well as errors in coverage.
        const auto colour = juce::Colours::red.withAlpha ((juce::uint8) 0x59);
        const auto ours = throughLayer (layer, 1.0f, [&] (RasterLayer& l)
        {
            l.fillRect (c.rect, colour);
            l.drawImage (sprite, { 50.0f, 40.0f });
        });
        const auto reference = throughGraphics (1.0f, [&] (juce::Graphics& g)
        {
            g.setColour (colour);
            g.fillRect (c.rect);
            g.setOpacity (1.0f); // images are drawn at the context's opacity
            g.drawImageAt (sprite, 50, 40);
        });

            EXPECT_LE (test::maxChannelDifference (ours, reference), 3) << c.rect.toString();
    }
}

// The layer keeps per-pixel scratch between operations; a clipped fill must neither draw outside its clip
// nor leave anything behind that a later operation would pick up.
TEST (RasterLayer, aClippedFillStaysInsideAndLeavesNothingForTheNextOne)
{
    const auto ys = jaggedTrace();
    // The clip cuts through the plot across both the trace and its fill, so both operations reach
    // past it on every side.
    const juce::Rectangle<int> clip (30, 20, 40, 30);

    RasterLayer layer;
    const auto clipped = throughLayer (layer, 1.0f, [&] (RasterLayer& l)
    {
        l.clipTo (clip);
        l.fillToBaseline (ys, plot.getX(), plot.getRight(), plot.getBottom(), true, juce::Colours::white);
        l.strokeTrace (ys, plot.getX(), 1.2f, juce::Colours::white);
    });

    for (int y = 0; y < clipped.getHeight(); ++y)
    {
        for (int x = 0; x < clipped.getWidth(); ++x)
        {
            if (! clip.contains (x, y))
            {
                // ASSERT stops at the first stray pixel instead of reporting thousands.
                ASSERT_EQ (clipped.getPixelAt (x, y), background) << x << ", " << y;
            }
        }
    }

    // The same layer is begun again without clipTo. Matching a fresh layer exactly therefore
    // requires that the earlier clip not outlast begin and that no scratch from the clipped
    // operations reach this fill.
    const auto again = throughLayer (layer, 1.0f, [&] (RasterLayer& l)
    {
        l.fillToBaseline (ys, plot.getX(), plot.getRight(), plot.getBottom(), true, juce::Colours::white.withAlpha (0.3f));
    });
    RasterLayer fresh;
    const auto expected = throughLayer (fresh, 1.0f, [&] (RasterLayer& l)
    {
        l.fillToBaseline (ys, plot.getX(), plot.getRight(), plot.getBottom(), true, juce::Colours::white.withAlpha (0.3f));
    });
    EXPECT_EQ (test::maxChannelDifference (again, expected), 0);
}
