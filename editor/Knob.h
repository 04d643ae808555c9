#pragma once

#include "processor/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamberlo
{

/** A labelled rotary slider bound to one parameter; it paints its caption above and its value below. */
class Knob : public juce::Component
{
public:
    Knob (juce::AudioProcessorValueTreeState& state, ParamId parameter, const juce::String& label, juce::Colour accent,
          bool bipolar);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The caption font: 10.5 px bold, shrinking in half-pixel steps to 8.5 px while the text is wider than width. */
    static juce::Font labelFont (const juce::String& text, float width);

    juce::Slider slider;

private:
    juce::String label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace tamberlo
