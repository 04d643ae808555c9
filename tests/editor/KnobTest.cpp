/*
 * Tests Knob: how the label font shrinks, in half-pixel steps, with the knob's width; how a
 * double-click returns each kind of parameter to its default and what the tooltip says; and where
 * the square dial sits at various sizes, including sizes with no room for a dial.
 */
#include "RenderHarness.h"

#include "editor/Drawing.h"
#include "editor/Knob.h"
#include "processor/TamberloProcessor.h"

#include <gtest/gtest.h>

namespace tamberlo
{
namespace
{

TEST (Knob, labelShrinksInHalfPixelStepsToEightAndAHalfThenIsSqueezed)
{
    const juce::String text ("DYNAMIC RELEASE");
    // Measures the label at a given height and kerning, so each case can put the knob width just
    // either side of a step.
    const auto widthAt = [&] (float height, float kerning)
    {
        return juce::GlyphArrangement::getStringWidth (boldFont (height, kerning), text);
    };

    struct Case { float knobWidth; float height; float kerning; };
    // At 10.5 with 0.02 kerning the label fits. One pixel too narrow drops it to 10 with no
    // kerning. Widths just over and just under the width at 9 pick 9 and 8.5. Below that the font
    // stays at 8.5.
    const Case cases[] {
        { widthAt (10.5f, 0.02f) + 1.0f, 10.5f, 0.02f }, // fits: untouched
        { widthAt (10.5f, 0.02f) - 1.0f, 10.0f, 0.0f },
        { widthAt (9.0f, 0.0f) + 0.5f, 9.0f, 0.0f },
        { widthAt (9.0f, 0.0f) - 0.5f, 8.5f, 0.0f },
        { widthAt (8.5f, 0.0f) * 0.75f, 8.5f, 0.0f },    // still too wide: drawing squeezes it
    };
    for (const auto& c : cases)
    {
        const auto font = Knob::labelFont (text, c.knobWidth);
        EXPECT_FLOAT_EQ (font.getHeight(), c.height) << c.knobWidth;
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), c.kerning) << c.knobWidth;
        EXPECT_TRUE (font.isBold());
    }
}

TEST (Knob, doubleClickReturnsTheParameterToItsDefault)
{
    TamberloProcessor processor;
    struct Case { ParamId id; float elsewhere; };
    const Case cases[] {
        { ParamId::threshold, 0.9f },  // plain range, default -30 dB
        { ParamId::retrigger, 0.05f }, // skewed range, default 40 ms
        { ParamId::velCurve, 0.1f },   // bipolar, default 0
        { ParamId::note, 0.9f },       // integer, default 36
    };

    for (const auto& c : cases)
    {
        auto* parameter = processor.parameters.getParameter (keyOf (c.id));
        ASSERT_NE (parameter, nullptr);
        Knob knob (processor.parameters, c.id, "Knob", Palette::teal, false);
        knob.setSize (80, 100);

        // Moves the parameter away from its default first. The assert checks that the value really
        // changed, so the reset that follows is meaningful.
        parameter->setValueNotifyingHost (c.elsewhere);
        ASSERT_NE (parameter->getValue(), parameter->getDefaultValue()) << keyOf (c.id);

        // A double-click with a click count of 2, at the slider's centre.
        knob.slider.mouseDoubleClick (test::mouseEventAt (knob.slider, knob.slider.getLocalBounds().getCentre().toFloat(), 2));
        EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1.0e-6f) << keyOf (c.id);
        EXPECT_TRUE (knob.slider.getTooltip().endsWith ("  (double-click to reset)")) << keyOf (c.id);
        // The tooltip starts with the parameter's name, cut to at most 64 characters, and ends
        // with the reset hint.
        EXPECT_TRUE (knob.slider.getTooltip().startsWith (parameter->getName (64))) << keyOf (c.id);
    }
}

TEST (Knob, placesASquareDialBetweenLabelAndValueAndKeepsThemWhenNoDialFits)
{
    TamberloProcessor processor;
    Knob knob (processor.parameters, ParamId::threshold, "Threshold", Palette::orange, false);

    struct Case { int width, height; juce::Rectangle<int> dial; };
    const Case cases[] {
        { 80, 100, { 9, 15, 61, 61 } },   // height limits: 100 - 15 - 24
        { 40, 100, { 4, 29, 32, 32 } },   // width limits: 40 - 8, centred in the 61 px band
        { 60, 38, { 30, 15, 0, 0 } },     // shorter than 39 px: no room for a dial
        { 6, 10, { 3, 10, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        // Each resize lays the slider out again, so one knob serves every case.
        knob.setSize (c.width, c.height);
        EXPECT_EQ (knob.slider.getBounds(), c.dial) << c.width << " x " << c.height;
    }

    // Without a dial, label and value are still painted.
    knob.setSize (60, 38);
    const auto image = test::renderComponent (knob);
    int labelInk = 0, valueInk = 0;
    // Counts pixels with alpha above 128. Those in rows above 14 count as label ink, and the rest
    // as value ink.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
                ++(y < 14 ? labelInk : valueInk);
    EXPECT_GT (labelInk, 20);
    EXPECT_GT (valueInk, 20);
}

} // namespace
} // namespace tamberlo
