#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tamberlo
{

/** A synthesized two-microphone drum recording, the same on every run: the kick close-mic (with snare
    and hi-hat bleed) and the snare mic that serves as its bleed sidechain. It has loud, medium and soft
    kicks, a fast double kick and a snare flam. */
struct DemoPerformance
{
    static constexpr double sampleRate = 48000.0;

    enum class Strength { soft, medium, loud };

    struct Hit
    {
        double seconds;
        Strength strength;
    };

    juce::AudioBuffer<float> kickMic, snareMic;
    std::vector<Hit> kicks; // what a kick trigger should fire on, in time order

    // Example material as the kick mic hears it, for learning: isolated kicks, and snare and hi-hat bleed.
    juce::AudioBuffer<float> learnKick, learnBleed;

    static DemoPerformance create();
};

} // namespace tamberlo
