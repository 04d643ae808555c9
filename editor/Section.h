#pragma once

#include "PowerButton.h"

#include "processor/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <vector>

namespace tamberlo
{

/** A titled metal panel that holds a group of controls, optionally with an enable switch bound to a
    boolean parameter. The owner adds and places the children inside getContentArea(). */
class Section : public juce::Component
{
public:
    static constexpr float dimmedAlpha = 0.45f;

    /** Without a state or an enable parameter the section has no switch and always looks enabled. */
    Section (const juce::String& title, juce::AudioProcessorValueTreeState* state, std::optional<ParamId> enableParameter,
             juce::Colour accent);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The local bounds below the 28 px title strip, inset 8 px at the sides and 4 px at top and bottom. */
    juce::Rectangle<int> getContentArea() const;

    std::unique_ptr<PowerButton> powerButton;

    /** Called when the switch flips, from a click or from the parameter changing elsewhere. */
    std::function<void()> onEnableChanged;

    /** Draws these children dimmed while the switch is off, from now on; dimmed, they stay operable. */
    void dimWhenOff (std::vector<juce::Component*> components);

private:
    void updateDimming();

    juce::String title;
    juce::Colour accent;
    std::vector<juce::Component*> dimmedWhenOff;
    // Declared after the button it binds, so it detaches first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Section)
};

} // namespace tamberlo
