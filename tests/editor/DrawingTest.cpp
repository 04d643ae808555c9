/*
 * Renders each drawing recipe into an off-screen image through the render harness and checks the
 * pixels. The tests cover the shared noise texture's identity and value range, the LED lens
 * colours, the screw slot angle, the screen's inner glass and scan lines compared with plain JUCE
 * fills, and that recipes leave no clip behind. Several tests render twice and compare hashes,
 * which shows the drawing gives the same pixels each time.
 */
#include "RenderHarness.h"

#include "editor/Drawing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tamberlo
{
namespace
{
using test::pixelAt;
using test::renderDrawing;

TEST (Drawing, grainIsTheSameImageOnEveryRun)
{
    // The texture is returned by reference, so comparing addresses shows that the same object
    // comes back on each call.
    const auto& grain = noiseTexture();
    ASSERT_EQ (grain.getWidth(), 512);
    ASSERT_EQ (grain.getHeight(), 256);
    EXPECT_EQ (&grain, &noiseTexture()) << "built once and shared";

    // Pinned: any change of seed, draw order or alpha conversion changes every panel in the editor.
    EXPECT_EQ (test::imageHash (grain), 0x51b1cdb14bb60bfdull);
}

TEST (Drawing, grainIsFaintWhiteOrDarkerBlack)
{
    const auto& grain = noiseTexture();
    int brightest = 0, darkest = 0;
    for (int y = 0; y < grain.getHeight(); ++y)
        for (int x = 0; x < grain.getWidth(); ++x)
        {
            const auto p = grain.getPixelAt (x, y);
            // Fully transparent pixels carry no grain and are skipped. Every other pixel must be
            // pure white or pure black.
            if (p.getAlpha() == 0)
                continue;
            ASSERT_TRUE (p.getRed() == p.getGreen() && p.getGreen() == p.getBlue());
            ASSERT_TRUE (p.getRed() == 255 || p.getRed() == 0) << x << "," << y;
            // Keeps the highest alpha for the white pixels and for the black pixels separately.
            auto& extreme = p.getRed() == 255 ? brightest : darkest;
            extreme = std::max (extreme, (int) p.getAlpha());
        }
    EXPECT_EQ (brightest, 28);  // 0.11 of full alpha, reached by the scratches
    EXPECT_GT (darkest, 40);    // dark rows are clearly darker than the scratches are bright
    EXPECT_LE (darkest, 82);    // never beyond 0.32 of full alpha
}

TEST (Drawing, ledLensAtItsCentreIsTheColourWhenOnAndADimHalfSaturatedColourWhenOff)
{
    const auto teal = Palette::teal;
    const auto draw = [teal] (bool on)
    {
        // A 20 px LED whose top left is at (20, 20) on a 60 × 60 background, so its centre is
        // pixel (30, 30).
        return renderDrawing (60, 60, [=] (juce::Graphics& g) { drawLed (g, { 20.0f, 20.0f, 20.0f, 20.0f }, teal, on); },
                              Palette::background);
    };
    const auto on = draw (true), off = draw (false);

    // The centre lies a quarter of the way along the lens's radial gradient (from its highlight
    // at (-0.3, -0.35) radii out to (1, 1) radii).
    const float proportion = std::hypot (0.3f, 0.35f) / std::hypot (1.3f, 1.35f);
    // Proportion is hypot(0.3, 0.35) / hypot(1.3, 1.35), about 0.461 / 1.874 ≈ 0.246. The expected
    // centre colour is the brightened lens blended about a quarter of the way towards the darkened
    // lens.
    const auto lensCentre = [proportion] (juce::Colour lens, float brighten, float darken)
    {
        return lens.brighter (brighten).interpolatedWith (lens.darker (darken), proportion);
    };
    const auto onCentre = pixelAt (on, 30, 30), offCentre = pixelAt (off, 30, 30);
    // Models the unlit lens as the colour with half its saturation, then darkened by 2.2.
    const auto offLens = teal.withMultipliedSaturation (0.5f).darker (2.2f);
    // Each centre must be within a tolerance of 10 of the modelled gradient colour, which allows
    // for rasterising.
    EXPECT_TRUE (test::coloursClose (onCentre, lensCentre (teal, 0.9f, 0.15f), 10)) << onCentre.toDisplayString (true);
    EXPECT_TRUE (test::coloursClose (offCentre, lensCentre (offLens, 0.4f, 0.4f), 10)) << offCentre.toDisplayString (true);
    EXPECT_LT (offCentre.getBrightness(), 0.4f);

    // The glow reaches 2.4 LED radii; outside the socket an unlit LED leaves the background alone.
    EXPECT_GT (pixelAt (on, 30, 30 + 17).getGreen(), Palette::background.getGreen() + 10);
    // Seventeen pixels below the centre is 1.7 radii of the 10 px LED. That is inside the lit
    // glow's 2.4 radii but outside the socket, so the unlit LED must leave the background
    // unchanged there.
    EXPECT_EQ (pixelAt (off, 30, 30 + 17), Palette::background);
    // Twenty-five pixels is 2.5 radii, past the glow, so even a lit LED leaves the background
    // unchanged there.
    EXPECT_EQ (pixelAt (on, 30, 30 + 25), Palette::background);
}

TEST (Drawing, aScrewSlotLiesAtTheAngleItsPositionGives)
{
    const float radius = 12.0f;
    for (const auto centre : { juce::Point<float> (20.0f, 20.0f), juce::Point<float> (40.0f, 20.0f),
                               juce::Point<float> (20.0f, 31.0f), juce::Point<float> (45.0f, 45.0f) })
    {
        const auto image = renderDrawing (80, 80, [&] (juce::Graphics& g) { drawScrew (g, centre, radius); });
        // Same angle formula as the screw's. For a centre of (20, 20): 20 × 0.71 + 20 × 0.37 =
        // 21.6, and fmod by π leaves about 2.75 rad.
        const float theta = std::fmod (centre.y * 0.71f + centre.x * 0.37f, juce::MathConstants<float>::pi);
        const auto at = [&] (float angle)
        {
            // Samples a point 0.55 radii (6.6 px) from the centre, in the given direction.
            const auto p = centre + juce::Point<float> (std::cos (angle), std::sin (angle)) * 0.55f * radius;
            return pixelAt (image, (int) p.x, (int) p.y);
        };

        SCOPED_TRACE (centre.toString().toStdString());
        // Both ends of the slot must be dark. Across the slot, even the darker of the two head
        // samples must be brighter by at least 0.1.
        const float slot = std::max (at (theta).getBrightness(), at (theta + juce::MathConstants<float>::pi).getBrightness());
        const float head = std::min (at (theta + juce::MathConstants<float>::halfPi).getBrightness(),
                                     at (theta - juce::MathConstants<float>::halfPi).getBrightness());
        EXPECT_LT (slot, 0.2f);
        EXPECT_GT (head, slot + 0.1f) << "across the slot lies the brighter head";

        // Rendering the same screw a second time must give an identical image.
        const auto again = renderDrawing (80, 80, [&] (juce::Graphics& g) { drawScrew (g, centre, radius); });
        EXPECT_EQ (test::imageHash (again), test::imageHash (image));
    }
}

TEST (Drawing, aScreenWithASmallCornerRadiusStillFillsItsInnerGlass)
{
    // The radii include 0, so a screen with square corners must still fill its glass.
    for (const float radius : { 0.0f, 1.0f, 2.5f, 6.0f })
    {
        const auto image = renderDrawing (40, 30, [radius] (juce::Graphics& g) { drawScreen (g, { 0.0f, 0.0f, 40.0f, 30.0f }, radius); });
        SCOPED_TRACE (radius);
        // Row 4 lies between scan lines; the inner glass is far brighter than the outer frame there.
        EXPECT_GT (pixelAt (image, 20, 4).getRed(), 40);
        // Pixel (3, 4) lies near the left edge, close to the corner, where a wrong inset would
        // leave the frame showing.
        EXPECT_GT (pixelAt (image, 3, 4).getRed(), 40);
        EXPECT_LT (pixelAt (image, 20, 1).getRed(), 12);
        // The screen's middle must be fully opaque.
        EXPECT_EQ (pixelAt (image, 20, 15).getAlpha(), 255);
    }
}

TEST (Drawing, aScreensScanLinesLookAsAFillOverItsGlassWould)
{
    // The glass and its scan lines as separate JUCE fills, at the screen's pixel scale.
    const auto fillsOf = [] (juce::Rectangle<float> area, float scale)
    {
        // Builds the expected glass from two plain fills: a rectangle inset by 2 px with a
        // vertical gradient from the brightened tint down to the tint at 60 % of its height, then
        // 1 px black lines.
        juce::Image image (juce::Image::RGB, (int) (80 * scale), (int) (60 * scale), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        const auto inner = area.reduced (2.0f);
        const auto tint = Palette::well.interpolatedWith (Palette::accent, 0.025f);
        g.setGradientFill (juce::ColourGradient::vertical (tint.brighter (0.25f), inner.getY(), tint, inner.getY() + 0.6f * inner.getHeight()));
        g.fillRect (inner);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2E));
        // Lines start 1 px below the inner top and repeat every 3 px. With area y = 4, the inner
        // top is 6, so lines fall at 7, 10, 13 and so on.
        for (float y = inner.getY() + 1.0f; y < inner.getBottom(); y += 3.0f)
            g.fillRect (inner.getX(), y, inner.getWidth(), 1.0f);
        return image;
    };

    for (const float scale : { 1.0f, 2.0f, 3.0f })
        for (const float radius : { 4.0f, 6.0f })
        {
            SCOPED_TRACE (juce::String (scale) + " x, radius " + juce::String (radius));
            const juce::Rectangle<float> area { 5.0f, 4.0f, 63.0f, 47.0f };
            juce::Image screen (juce::Image::RGB, (int) (80 * scale), (int) (60 * scale), true, juce::SoftwareImageType());
            {
                juce::Graphics g (screen);
                g.addTransform (juce::AffineTransform::scale (scale));
                drawScreen (g, area, radius);
            }
            const auto fills = fillsOf (area, scale);

            // Away from the rounded corners, where only the edge pixels' antialiasing may differ.
            const auto glass = (area.reduced (2.0f + radius, 2.0f) * scale).toNearestInt();
            int largest = 0;
            for (int y = glass.getY(); y < glass.getBottom(); ++y)
                for (int x = glass.getX(); x < glass.getRight(); ++x)
                {
                    const auto p = screen.getPixelAt (x, y), q = fills.getPixelAt (x, y);
                    largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()) });
                }
            // No colour channel may differ at all, so drawScreen must raster exactly as the
            // separate fills do at each scale.
            EXPECT_EQ (largest, 0);
        }
}

TEST (Drawing, recipesRestoreTheGraphicsStateTheyClip)
{
    // After each recipe a fill of the whole image must reach the corners: no clip is left behind.
    const std::function<void (juce::Graphics&)> recipes[] {
        // Every recipe draws inside (10, 10)–(30, 30), so the image corners lie outside anything
        // it paints.
        [] (juce::Graphics& g) { drawPanel (g, { 10.0f, 10.0f, 20.0f, 20.0f }, Palette::panel, 5.0f); },
        [] (juce::Graphics& g) { drawWell (g, { 10.0f, 10.0f, 20.0f, 20.0f }, 3.0f); },
        [] (juce::Graphics& g) { drawScreen (g, { 10.0f, 10.0f, 20.0f, 20.0f }, 4.0f); },
        [] (juce::Graphics& g) { drawGlassOverlay (g, { 10.0f, 10.0f, 20.0f, 20.0f }, 4.0f); },
    };
    for (const auto& recipe : recipes)
    {
        // The red fill comes after the recipe. A clip left active would keep it from reaching the
        // corners.
        const auto image = renderDrawing (40, 40, [&] (juce::Graphics& g) { recipe (g); g.fillAll (juce::Colours::red); });
        EXPECT_EQ (pixelAt (image, 0, 0), juce::Colours::red);
        EXPECT_EQ (pixelAt (image, 39, 39), juce::Colours::red);
    }
}

} // namespace
} // namespace tamberlo
