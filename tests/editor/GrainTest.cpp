#include "editor/Drawing.h"
#include "editor/Grain.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tamberlo
{
namespace
{

/** A grain pixel as one signed level: its alpha, negative for the black of the dark rows. */
int grainLevel (const juce::Image& grain, int x, int y)
{
    const auto p = grain.getPixelAt (x, y);
    return p.getRed() > 0 ? (int) p.getAlpha() : -(int) p.getAlpha();
}

TEST (Grain, eachDevicePixelIsTheGrainOfTheLogicalPixelItLiesIn)
{
    // The grain itself is made at scale 1 (its pixels are pinned by the drawing tests). At other scales only
    // the waves are worked out anew for each device column: within a level or two (they move little across
    // one logical pixel); the rows, scratches and fine noise are the grain's own.
    struct Case { float scale; int width, height, tolerance; };
    const Case cases[] { { 2.0f, 1024, 512, 1 }, { 0.78125f, 400, 200, 2 }, { 1.5f, 768, 384, 2 } };

    const auto& reference = noiseTexture();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto grain = makeGrain (c.scale);
        ASSERT_EQ (grain.getWidth(), c.width);
        ASSERT_EQ (grain.getHeight(), c.height);
        ASSERT_EQ (grain.getFormat(), juce::Image::ARGB);

        int largest = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                largest = std::max (largest, std::abs (grainLevel (grain, x, y)
                                                       - grainLevel (reference, x * 512 / c.width, y * 256 / c.height)));
        EXPECT_LE (largest, c.tolerance);
    }
}

} // namespace
} // namespace tamberlo
