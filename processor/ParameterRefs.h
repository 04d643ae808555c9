#pragma once

#include "../engine/EngineSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tamberlo
{

/** The parameters' raw atomic values, looked up once, for lock-free reads on the audio thread. */
struct ParameterRefs
{
    using Value = std::atomic<float>*;

    Value threshold {}, sensitivity {}, retrigger {}, dynAmount {}, dynRelease {}, hpf {}, lpf {};
    Value matchEnable {}, matchAmount {}, scEnable {}, scMargin {};
    Value inLow {}, inHigh {}, velMin {}, velMax {}, velCurve {};
    Value note {}, channel {}, noteLength {}, midiOffset {}, midiThru {};
    Value gateEnable {}, gateAttack {}, gateHold {}, gateRelease {}, gateRange {};
    Value compEnable {}, compThreshold {}, compRatio {}, compAttack {}, compRelease {}, compKnee {}, compMakeup {};
    Value outputMode {}, mix {}, outputGain {};
    Value detectMode {};

    ParameterRefs() = default;
    explicit ParameterRefs (juce::AudioProcessorValueTreeState& parameters);

    /** One block's settings: floats as they are, switches above 0.5, integers truncated. */
    EngineSettings snapshot() const noexcept;
};

} // namespace tamberlo
