#pragma once

#include <juce_core/juce_core.h>

namespace tamberlo
{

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

    /** The ends of some ranges switch a stage off, and say so. */
    juce::String percentOrOff (float value);
    juce::String highPassCutoff (float value);
    juce::String lowPassCutoff (float value);
    juce::String decibelsOrSilence (float value);
}

} // namespace tamberlo
