#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tamberlo::test
{

/** A small synthesized multitrack take: kick, snare and tom close mics, each hearing the other two drums
    (and a hi-hat that has no mic of its own) as bleed, a little later and duller. It has soft and loud
    strokes, a kick and a snare landing on the same sample, and a soundcheck per drum to learn from. */
struct SmallKit
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int numDrums = 3;
    static constexpr const char* names[numDrums] { "kick", "snare", "tom1" };

    std::vector<juce::AudioBuffer<float>> mics;       // one per drum, in `names` order
    std::vector<juce::AudioBuffer<float>> soundchecks; // each drum alone on its own mic
    std::vector<std::vector<juce::int64>> strokes;    // first sample of each stroke, per drum
    juce::int64 together = 0;                          // where a kick and a snare land at once

    static SmallKit create();
};

} // namespace tamberlo::test
