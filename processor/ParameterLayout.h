#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamberlo
{

/** Every entry of paramTable, in its order: the seven groups, then the parameters added after them. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace tamberlo
