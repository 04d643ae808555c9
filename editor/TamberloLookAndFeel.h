/*
 * Overrides JUCE's LookAndFeel_V4 drawing and font hooks for text buttons, popup menus, combo
 * boxes, linear and rotary sliders and tooltips. JUCE calls these hooks while those components
 * paint, so each override decides that widget's look. Anything not overridden here still comes
 * from LookAndFeel_V4.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamberlo
{

/** Restyles JUCE's standard widgets with the editor's palette and drawing recipes.
    Installed once on the editor; every child inherits it. */
class TamberloLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TamberloLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    // Places the label that shows the selected item's text, while drawComboBox paints the box and
    // its button area around it.
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float startAngle, float endAngle, juce::Slider&) override;

    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

private:
    // Copying is deleted, and debug builds count live instances to report leaks.
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamberloLookAndFeel)
};

} // namespace tamberlo
