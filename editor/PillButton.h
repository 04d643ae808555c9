#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamberlo
{

/** A text button drawn as a pill; it lights in its accent colour while its toggle state is on. */
class PillButton : public juce::TextButton
{
public:
    PillButton (const juce::String& text, juce::Colour accent);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PillButton)
};

} // namespace tamberlo
