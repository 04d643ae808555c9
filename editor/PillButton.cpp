/*
 * A TextButton whose on state fills with the given accent colour.
 */
#include "PillButton.h"

namespace tamberlo
{

PillButton::PillButton (const juce::String& buttonText, juce::Colour accent)
    : juce::TextButton (buttonText)
{
    setColour (juce::TextButton::buttonOnColourId, accent);
}

} // namespace tamberlo
