#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tamberlo
{

/** Every stem of a kit as one drum's detector hears it: through that drum's detection band, as the peak
    level of each millisecond around the given times (sorted). */
class KitLevels
{
public:
    KitLevels (const std::vector<const juce::AudioBuffer<float>*>& stems, const std::vector<juce::int64>& times,
               double sampleRate, float highPassHz, float lowPassHz);

    /** The loudest level in dB of `stem` from just before `sample` (one of the times) to a little after it:
        where a hit's attack and its bleed in the other microphones (a few milliseconds later) peak. */
    float levelAt (size_t stem, juce::int64 sample) const;

    double getSampleRate() const { return sampleRate; }

private:
    double sampleRate;
    std::vector<std::vector<float>> framePeaks;
    int frameLength = 1;
};

/** What one drum learns from and which stems it rejects as bleed, found from where the kit's hits are loud. */
struct BleedPlan
{
    std::vector<juce::int64> targetHits; // its own clearest hits, in time order
    std::vector<juce::int64> bleedHits;  // its detections that another stem clearly caused, in time order
    std::vector<float> sidechainGains;   // per stem: its gain in this drum's sidechain mix (0: not a bleed source)
};

/** `hits[s]` are stem s's detections (hit starts in samples); `sameInstrument[s]` marks the drum's own stem
    and other microphones on the same drum. */
BleedPlan planBleed (size_t drum, const KitLevels& levels, const std::vector<std::vector<juce::int64>>& hits,
                     const std::vector<bool>& sameInstrument);

/** The drum's stem at the chosen hits, each from just before its start to before its next detection, faded
    in and out and set apart by silence: learn material holding those hits and nothing else. */
juce::AudioBuffer<float> hitClips (const juce::AudioBuffer<float>& stem, const std::vector<juce::int64>& chosen,
                                   const std::vector<juce::int64>& allHits, double sampleRate);

/** The mono sidechain: each stem at its gain from the plan, summed. */
juce::AudioBuffer<float> mixSidechain (const std::vector<const juce::AudioBuffer<float>*>& stems,
                                       const std::vector<float>& gains);

} // namespace tamberlo
