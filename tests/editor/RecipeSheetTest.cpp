/*
 * Draws each shared drawing recipe onto one 640 by 300 sheet and checks it against a stored
 * reference picture. The sheet holds panel, wells, screens with and without glass, lit and unlit
 * LEDs in each accent, screws of growing size and a scaled-down noise texture.
 */
#include "RenderHarness.h"

#include "editor/Drawing.h"

#include <gtest/gtest.h>

namespace tamberlo
{
namespace
{

TEST (RecipeSheet, everyRecipeLooksAsInItsReferencePicture)
{
    const auto image = test::renderDrawing (640, 300, [] (juce::Graphics& g)
    {
        drawHeaderBackground (g, { 0, 0, 640, 300 });
        g.setColour (Palette::text);
        g.setFont (boldFont (12.5f, 0.06f));
        g.drawText ("RECIPES", 12, 12, 200, 20, juce::Justification::centredLeft);

        drawPanel (g, { 10.0f, 60.0f, 150.0f, 110.0f }, Palette::panel, 5.0f);
        drawWell (g, { 180.0f, 60.0f, 120.0f, 24.0f }, 3.0f);
        drawWell (g, { 180.0f, 100.0f, 120.0f, 6.0f }, 3.0f);
        drawScreen (g, { 320.0f, 60.0f, 150.0f, 110.0f }, 6.0f);
        drawGlassOverlay (g, { 320.0f, 60.0f, 150.0f, 110.0f }, 6.0f);
        drawScreen (g, { 490.0f, 60.0f, 130.0f, 110.0f }, 2.0f);

        const juce::Colour accents[] { Palette::teal, Palette::yellow, Palette::red, Palette::violet, Palette::orange, Palette::accent };
        float x = 20.0f;
        for (auto colour : accents)
        {
            drawLed (g, { x, 200.0f, 9.0f, 9.0f }, colour, true);
            drawLed (g, { x, 230.0f, 9.0f, 9.0f }, colour, false);
            x += 30.0f;
        }
        // Six screws step 24 px right and 7 px down, their size growing from 2.6 to 7.6.
        for (int i = 0; i < 6; ++i)
            drawScrew (g, { 220.0f + 24.0f * (float) i, 210.0f + 7.0f * (float) i }, 2.6f + (float) i);
        g.drawImageAt (noiseTexture().rescaled (128, 64), 490, 190);
    });
    // At most 192 of the 192,000 pixels may differ by more than 20 in a channel.
    test::expectMatchesReference (image, "recipes");
}

} // namespace
} // namespace tamberlo
