#pragma once

#include "processor/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamberlo
{

/** Binds a control to a parameter named by its ParamId, so a misspelt name fails to compile. */
using Parameters = juce::AudioProcessorValueTreeState;

inline std::unique_ptr<Parameters::SliderAttachment> attach (Parameters& state, ParamId id, juce::Slider& slider)
{
    return std::make_unique<Parameters::SliderAttachment> (state, keyOf (id), slider);
}

inline std::unique_ptr<Parameters::ButtonAttachment> attach (Parameters& state, ParamId id, juce::Button& button)
{
    return std::make_unique<Parameters::ButtonAttachment> (state, keyOf (id), button);
}

inline std::unique_ptr<Parameters::ComboBoxAttachment> attach (Parameters& state, ParamId id, juce::ComboBox& box)
{
    return std::make_unique<Parameters::ComboBoxAttachment> (state, keyOf (id), box);
}

} // namespace tamberlo
