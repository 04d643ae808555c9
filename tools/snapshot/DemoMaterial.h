#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace tamberlo
{

/** Synthesised drum material for pictures and tests: a kick to learn, a snare to learn as bleed, and a kick
    microphone track with snare and hi-hat bleed. Deterministic, mono, 48 kHz. */
namespace DemoMaterial
{
    constexpr double sampleRate = 48000.0;

    juce::AudioBuffer<float> kickTakes();
    juce::AudioBuffer<float> snareTakes();
    juce::AudioBuffer<float> drumTrack();

    /** Writes kick.wav, snare.wav and drums.wav into folder; returns an error message or an empty string. */
    juce::String writeTo (const juce::File& folder);
} // namespace DemoMaterial

} // namespace tamberlo
