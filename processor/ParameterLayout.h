#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamberlo
{

/** Every user setting, in seven groups; the order here is also the order of ParameterRefs. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** A range whose centre value sits at the middle of the control. */
juce::NormalisableRange<float> centredRange (float start, float end, float centre, float interval);

/** The texts the parameters show for their values. */
namespace ValueText
{
    juce::String decibels (float value);
    juce::String percent (float value);
    juce::String milliseconds (float value);
    juce::String frequency (float value);
    juce::String curve (float value);
    juce::String signedOffset (float value);
    juce::String ratio (float value);
    juce::String noteName (int note);
    juce::String channel (int channel);
}

} // namespace tamberlo
