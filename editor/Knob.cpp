/*
 * Builds a labelled rotary control bound to one parameter. The constructor styles the slider,
 * attaches it to the parameter and makes a double-click return it to the parameter's default.
 * Every value change repaints the knob, so paint redraws the caption and the value text below the
 * slider. resized splits the height into caption, knob and value bands, and paint places its text
 * around the slider's bounds.
 */
#include "Knob.h"

#include "Drawing.h"
#include "ParameterAttachment.h"

namespace tamberlo
{

Knob::Knob (juce::AudioProcessorValueTreeState& state, ParamId parameterId, const juce::String& labelText,
            juce::Colour accent, bool bipolar)
    : label (labelText)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setColour (juce::Slider::rotarySliderFillColourId, accent);
    // A 270 degree sweep with the gap at the bottom.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    slider.setMouseDragSensitivity (220);
    slider.getProperties().set ("bipolar", bipolar);

    addAndMakeVisible (slider);
    attachment = attach (state, parameterId, slider);

    if (auto* parameter = state.getParameter (keyOf (parameterId)))
    {
        const auto& range = parameter->getNormalisableRange();
        // The default is normalised, clamped to 0..1, mapped into the range and snapped, so a
        // stepped parameter resets exactly onto one of its steps.
        const auto defaultValue = range.snapToLegalValue (
            range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue())));
        slider.setDoubleClickReturnValue (true, defaultValue);
        slider.setTooltip (parameter->getName (64) + "  (double-click to reset)");
    }

    slider.onValueChange = [this] { repaint(); };
}

juce::Font Knob::labelFont (const juce::String& text, float width)
{
    constexpr float smallest = 8.5f;
    auto font = boldFont (10.5f, 0.02f);
    // A 60 px caption in 50 px steps down through 10.0, 9.5 and so on, and stops at 8.5 even if it
    // is still too wide. Shrunk fonts drop the kerning.
    for (float height = 10.5f; height > smallest && juce::GlyphArrangement::getStringWidth (font, text) > width;)
    {
        height -= 0.5f;
        font = boldFont (height, 0.0f);
    }
    return font;
}

void Knob::resized()
{
    const int height = getHeight(), width = getWidth();
    // For example, a 100 x 50 knob gets a 15 px caption band, a 24 px value band and 61 px for the
    // knob, which is capped by the width at 50 - 8 = 42 px and centred.
    const int labelH = std::min (height, 15);
    const int rest = height - labelH;
    const int valueH = std::min (rest, 24);
    const int knobH = rest - valueH;
    // Too small a knob keeps an empty slider, so label and value still have their places.
    const int size = std::max (std::min (knobH, width - 8), 0);
    slider.setBounds ((width - size) / 2, labelH + (knobH - size) / 2, size, size);
}

void Knob::paint (juce::Graphics& g)
{
    const bool enabled = isEnabled();
    const auto caption = label.toUpperCase();

    g.setColour (Palette::accent.withAlpha (enabled ? 0.9f : 0.45f));
    g.setFont (labelFont (caption, (float) getWidth()));
    // The caption may be squeezed horizontally to 0.7 of its width if it still does not fit.
    g.drawFittedText (caption, { 0, 0, getWidth(), std::min (getHeight(), 14) }, juce::Justification::centred, 1, 0.7f);

    g.setColour (enabled ? Palette::text : Palette::textDim);
    g.setFont (juce::Font (juce::FontOptions (12.0f)));
    // The value text sits in a 15 px band just under the slider.
    g.drawFittedText (slider.getTextFromValue (slider.getValue()), { 0, slider.getBottom() + 1, getWidth(), 15 },
                      juce::Justification::centred, 1, 0.0f);
}

} // namespace tamberlo
