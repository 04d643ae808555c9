#pragma once

#include "ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tamberlo
{

/** The parameters' raw atomic values, looked up once, for lock-free reads on the audio thread. */
class ParameterRefs
{
public:
    explicit ParameterRefs (juce::AudioProcessorValueTreeState& parameters);

    std::atomic<float>& operator[] (ParamId id) const noexcept { return *values[(size_t) id]; }

    /** One block's settings: floats as they are, switches above 0.5, integers truncated. */
    EngineSettings snapshot() const noexcept;

private:
    std::array<std::atomic<float>*, numParams> values {};
};

} // namespace tamberlo
