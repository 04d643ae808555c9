#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tamberlo::test
{

/** A small synthesized multitrack take: kick, snare and tom close mics, each hearing the other two drums
    (and a hi-hat that has no mic of its own) as bleed, a little later and duller. Cheap material for what
    does not depend on the sound: the files written, the jobs, the errors. */
struct SmallKit
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int numDrums = 3;
    static constexpr const char* names[numDrums] { "kick", "snare", "tom1" };

    std::vector<juce::AudioBuffer<float>> mics; // one per drum, in `names` order

    static SmallKit create();
};

} // namespace tamberlo::test
