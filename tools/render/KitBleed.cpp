#include "KitBleed.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tamberlo
{

namespace
{
    constexpr double frameSeconds = 0.001;
    constexpr double levelBeforeSeconds = 0.001, levelAfterSeconds = 0.025; // bleed arrives up to ~10 ms late
    constexpr float silenceDb = -120.0f;
    constexpr double filterRunInSeconds = 0.05;

    // A hit is its drum's alone when every other microphone hears no more than its bleed, give or take this;
    // it is another drum's bleed when this microphone hears no more than that drum's bleed.
    constexpr float bleedToleranceDb = 6.0f;

    // Two microphones that hear each other's drums within this much (summed both ways) cannot tell their
    // drums apart by level: neither is the other's sidechain, or each would reject its own hits.
    constexpr float separableDb = 2.0f * bleedToleranceDb;

    // How far a bleed source's hit stands above its bleed into this drum's microphone in the sidechain:
    // with a sidechain margin of 0 dB a bleed hit is rejected with this much to spare, and a real hit
    // landing with another drum's hit still plays unless its own level is within this of that drum's bleed.
    constexpr float sidechainHeadroomDb = 6.0f;

    constexpr size_t mostLearnedHits = 16;
    constexpr double clipBeforeSeconds = 0.02, longestClipSeconds = 0.25, shortestClipSeconds = 0.08;
    constexpr double fadeInSeconds = 0.005, fadeOutSeconds = 0.01, clipGapSeconds = 0.5;

    /** The `fraction` point of `values`, near their low end: robust against a few stray values. */
    float lowPoint (std::vector<float> values, double fraction)
    {
        const auto index = (size_t) (fraction * (double) (values.size() - 1));
        std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) index, values.end());
        return values[index];
    }

    /** At most `count` of `hits`, spread evenly over their levels from softest to loudest, in time order. */
    std::vector<juce::int64> spreadOverLevels (std::vector<std::pair<float, juce::int64>> hits, size_t count)
    {
        std::sort (hits.begin(), hits.end());
        std::vector<juce::int64> chosen;
        for (size_t i = 0; i < std::min (count, hits.size()); ++i)
            chosen.push_back (hits[count >= hits.size() ? i : i * (hits.size() - 1) / (count - 1)].second);
        std::sort (chosen.begin(), chosen.end());
        return chosen;
    }

    juce::int64 nextAfter (const std::vector<juce::int64>& hits, juce::int64 sample)
    {
        const auto next = std::upper_bound (hits.begin(), hits.end(), sample);
        return next != hits.end() ? *next : std::numeric_limits<juce::int64>::max();
    }
}

KitLevels::KitLevels (const std::vector<const juce::AudioBuffer<float>*>& stems, const std::vector<juce::int64>& times,
                      double sampleRateToUse, float highPassHz, float lowPassHz)
    : sampleRate (sampleRateToUse), frameLength (std::max (1, (int) std::lround (frameSeconds * sampleRate)))
{
    // Levels are only ever asked for around detections: only those stretches are filtered, each after a
    // run-in that lets the filters settle (their slowest, a 20 Hz high-pass, within a few milliseconds).
    const auto runIn = (juce::int64) (filterRunInSeconds * sampleRate);
    const auto before = (juce::int64) (levelBeforeSeconds * sampleRate) + frameLength;
    const auto after = (juce::int64) (levelAfterSeconds * sampleRate) + frameLength;
    std::vector<juce::Range<juce::int64>> stretches;
    for (const auto t : times)
    {
        const juce::Range<juce::int64> stretch (std::max (t - before - runIn, (juce::int64) 0), t + after);
        if (! stretches.empty() && stretch.getStart() <= stretches.back().getEnd())
            stretches.back() = stretches.back().getUnionWith (stretch);
        else
            stretches.push_back (stretch);
    }

    std::vector<float> mono;
    for (const auto* stem : stems)
    {
        const auto length = (juce::int64) stem->getNumSamples();
        const int channels = stem->getNumChannels();
        auto& peaks = framePeaks.emplace_back ((size_t) (length / frameLength + 1), 0.0f);

        for (const auto& stretch : stretches)
        {
            const int start = (int) std::min (stretch.getStart(), length), n = (int) (std::min (stretch.getEnd(), length) - start);
            if (n <= 0)
                continue;
            mono.resize ((size_t) n);
            juce::FloatVectorOperations::copyWithMultiply (mono.data(), stem->getReadPointer (0, start), 1.0f / (float) channels, n);
            for (int ch = 1; ch < channels; ++ch)
                juce::FloatVectorOperations::addWithMultiply (mono.data(), stem->getReadPointer (ch, start), 1.0f / (float) channels, n);

            juce::IIRFilter highPass, lowPass;
            highPass.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, highPassHz));
            lowPass.setCoefficients (juce::IIRCoefficients::makeLowPass (sampleRate, std::min ((double) lowPassHz, 0.45 * sampleRate)));
            highPass.processSamples (mono.data(), n);
            lowPass.processSamples (mono.data(), n);

            // Whole frames only, after the run-in.
            for (auto frame = (start + runIn) / frameLength + 1; (frame + 1) * frameLength <= start + n; ++frame)
            {
                const auto range = juce::FloatVectorOperations::findMinAndMax (mono.data() + frame * frameLength - start, frameLength);
                peaks[(size_t) frame] = std::max (range.getEnd(), -range.getStart());
            }
        }
    }
}

float KitLevels::levelAt (size_t stem, juce::int64 sample) const
{
    const auto& peaks = framePeaks[stem];
    const auto frameOf = [&] (double seconds)
    {
        const auto frame = (sample + (juce::int64) (seconds * 1000.0) * frameLength) / frameLength;
        return (size_t) juce::jlimit ((juce::int64) 0, (juce::int64) peaks.size() - 1, frame);
    };
    const auto first = peaks.begin() + (std::ptrdiff_t) frameOf (-levelBeforeSeconds);
    const auto last = peaks.begin() + (std::ptrdiff_t) frameOf (levelAfterSeconds) + 1;
    return juce::Decibels::gainToDecibels (*std::max_element (first, last), silenceDb);
}

BleedPlan planBleed (size_t drum, const KitLevels& levels, const std::vector<std::vector<juce::int64>>& hits,
                     const std::vector<bool>& sameInstrument)
{
    const auto numStems = hits.size();
    const auto difference = [&] (size_t a, size_t b, juce::int64 t) { return levels.levelAt (a, t) - levels.levelAt (b, t); };

    // The usual level of one drum's hits in another's microphone, relative to its own: the low end of the
    // differences at its hits (a hit of the other drum at the same moment only raises them).
    const auto bleedRatio = [&] (size_t from, size_t into)
    {
        std::vector<float> differences;
        for (const auto t : hits[from])
            differences.push_back (difference (into, from, t));
        return lowPoint (differences, 0.05);
    };

    BleedPlan plan;
    plan.sidechainGains.assign (numStems, 0.0f);
    std::vector<size_t> sources;
    std::vector<float> intoDrum (numStems), fromDrum (numStems);
    for (size_t other = 0; other < numStems; ++other)
    {
        if (sameInstrument[other] || hits[other].empty() || hits[drum].empty())
            continue;
        intoDrum[other] = bleedRatio (other, drum);
        fromDrum[other] = bleedRatio (drum, other);
        if (intoDrum[other] + fromDrum[other] > -separableDb)
            continue;
        sources.push_back (other);
        plan.sidechainGains[other] = juce::Decibels::decibelsToGain (intoDrum[other] + sidechainHeadroomDb);
    }

    std::vector<std::pair<float, juce::int64>> clear, bleed;
    for (const auto t : hits[drum])
    {
        // Learning needs the hit's attack and body before the drum's next detection.
        if ((double) (nextAfter (hits[drum], t) - t) < shortestClipSeconds * levels.getSampleRate())
            continue;
        bool alone = true, causedElsewhere = false;
        for (const auto other : sources)
        {
            const auto d = difference (drum, other, t);
            alone = alone && d >= -fromDrum[other] - bleedToleranceDb;
            causedElsewhere = causedElsewhere || d <= intoDrum[other] + bleedToleranceDb;
        }
        const auto level = levels.levelAt (drum, t);
        if (alone)
            clear.emplace_back (level, t);
        else if (causedElsewhere)
            bleed.emplace_back (level, t);
    }

    plan.targetHits = spreadOverLevels (clear, mostLearnedHits);
    plan.bleedHits = spreadOverLevels (bleed, mostLearnedHits);
    return plan;
}

juce::AudioBuffer<float> hitClips (const juce::AudioBuffer<float>& stem, const std::vector<juce::int64>& chosen,
                                   const std::vector<juce::int64>& allHits, double sampleRate)
{
    const auto samples = [sampleRate] (double seconds) { return (int) std::lround (seconds * sampleRate); };
    const int before = samples (clipBeforeSeconds), gap = samples (clipGapSeconds);

    std::vector<juce::Range<juce::int64>> clips;
    for (const auto t : chosen)
    {
        const auto end = std::min ({ t + samples (longestClipSeconds), nextAfter (allHits, t) - before,
                                     (juce::int64) stem.getNumSamples() });
        if (end > t)
            clips.push_back ({ std::max (t - before, (juce::int64) 0), end });
    }

    const auto total = std::accumulate (clips.begin(), clips.end(), (juce::int64) gap,
                                        [gap] (juce::int64 sum, const auto& clip) { return sum + clip.getLength() + gap; });
    juce::AudioBuffer<float> material (stem.getNumChannels(), (int) total);
    material.clear();

    int position = gap;
    for (const auto& clip : clips)
    {
        const int length = (int) clip.getLength();
        for (int ch = 0; ch < stem.getNumChannels(); ++ch)
            material.copyFrom (ch, position, stem, ch, (int) clip.getStart(), length);
        material.applyGainRamp (position, std::min (length, samples (fadeInSeconds)), 0.0f, 1.0f);
        const int fadeOut = std::min (length, samples (fadeOutSeconds));
        material.applyGainRamp (position + length - fadeOut, fadeOut, 1.0f, 0.0f);
        position += length + gap;
    }
    return material;
}

juce::AudioBuffer<float> mixSidechain (const std::vector<const juce::AudioBuffer<float>*>& stems,
                                       const std::vector<float>& gains)
{
    juce::AudioBuffer<float> mix (1, stems.empty() ? 0 : stems.front()->getNumSamples());
    mix.clear();
    for (size_t s = 0; s < stems.size(); ++s)
        for (int ch = 0; ch < stems[s]->getNumChannels() && gains[s] > 0.0f; ++ch)
            mix.addFrom (0, 0, *stems[s], ch, 0, mix.getNumSamples(), gains[s] / (float) stems[s]->getNumChannels());
    return mix;
}

} // namespace tamberlo
