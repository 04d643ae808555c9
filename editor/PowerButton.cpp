/*
 * Paints a round power toggle from back to front: a translucent black shadow disc, a diagonally
 * shaded bezel, an LED in the accent colour that `drawLed` shows lit by the toggle state, then a
 * stroked power glyph. The constructor only stores the accent and gives the button empty text.
 */
#include "PowerButton.h"

#include "Drawing.h"

namespace tamberlo
{

PowerButton::PowerButton (juce::Colour accentColour)
    : juce::ToggleButton (juce::String()), accent (accentColour)
{
}

void PowerButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    // The bezel diameter is the smaller side minus a one-pixel margin on each side, floored at
    // zero. For example, 30×20 gives s = 18, x0 = 6 and y0 = 1, so the disc is centred.
    const float s = (float) std::max (std::min (getWidth() - 2, getHeight() - 2), 0);
    const float x0 = ((float) getWidth() - 2.0f - s) / 2.0f + 1.0f;
    const float y0 = ((float) getHeight() - 2.0f - s) / 2.0f + 1.0f;

    g.setColour (withAlphaByte (juce::Colours::black, 0xB2));
    g.fillEllipse (x0 - 1.0f, y0 - 1.0f, s + 2.0f, s + 2.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF6A6D72), x0, y0, juce::Colour (0xFF1C1D1F), x0 + s, y0 + s, false));
    g.fillEllipse (x0, y0, s, s);

    const bool on = getToggleState();
    // The LED is inset 16% of s on each side. It drops half a pixel while pressed.
    const juce::Rectangle<float> led { x0 + 0.16f * s, y0 + 0.16f * s + (isDown ? 0.5f : 0.0f), 0.68f * s, 0.68f * s };
    drawLed (g, led, accent, on);

    // The power symbol: a ring open at the top with a stem through the gap.
    const auto c = led.getCentre();
    const float r = 0.27f * 0.68f * s;
    juce::Path glyph;
    // The arc runs from 0.75 rad to 2π − 0.75 rad, measured clockwise from twelve o'clock. This
    // leaves a 1.5 rad gap at the top for the stem.
    glyph.addCentredArc (c.x, c.y, r, r, 0.0f, 0.75f, juce::MathConstants<float>::twoPi - 0.75f, true);
    glyph.startNewSubPath (c.x, c.y - r - 1.0f);
    glyph.lineTo (c.x, c.y - 0.5f);

    // The glyph is dark over a lit LED. Otherwise it uses the text colour, brighter while hovered.
    g.setColour (on ? withAlphaByte (juce::Colours::black, 0x8C)
                    : withAlphaByte (isHighlighted ? Palette::text : Palette::textDim, 0xCC));
    g.strokePath (glyph, { 1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}

} // namespace tamberlo
