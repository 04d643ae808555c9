#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamberlo
{

/** A round toggle: a metal bezel around an LED in the accent colour, with a power glyph. */
class PowerButton : public juce::ToggleButton
{
public:
    explicit PowerButton (juce::Colour accent);

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    juce::Colour accent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerButton)
};

} // namespace tamberlo
