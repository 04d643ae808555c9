#include "KitFixtures.h"

#include <cmath>
#include <functional>

namespace tamberlo::test
{

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr int hat = SmallKit::numDrums; // the hi-hat: heard by every mic, owned by none

    using Voice = std::function<float (double seconds, juce::Random&)>;

    float kickVoice (double t, juce::Random&)
    {
        const double phase = twoPi * (50.0 * t + 60.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
        return (float) (std::sin (phase) * std::exp (-t / 0.06));
    }

    float snareVoice (double t, juce::Random& random)
    {
        return (float) ((0.4 * std::sin (twoPi * 190.0 * t) + 0.6 * (2.0 * random.nextDouble() - 1.0)) * std::exp (-t / 0.06));
    }

    float tomVoice (double t, juce::Random&)
    {
        return (float) (std::sin (twoPi * (110.0 * t + 20.0 * 0.05 * (1.0 - std::exp (-t / 0.05)))) * std::exp (-t / 0.1));
    }

    float hatVoice (double t, juce::Random& random)
    {
        return (float) ((2.0 * random.nextDouble() - 1.0) * std::exp (-t / 0.015));
    }

    const Voice voices[] { kickVoice, snareVoice, tomVoice, hatVoice };

    // How loud (linear) and how late (samples) drum d reaches mic m; the diagonal is the close mic.
    constexpr float bleedGain[SmallKit::numDrums][SmallKit::numDrums + 1] {
        { 1.0f, 0.08f, 0.06f, 0.02f },
        { 0.1f, 1.0f, 0.07f, 0.15f },
        { 0.08f, 0.09f, 1.0f, 0.04f },
    };
    constexpr int bleedDelay = 72; // 1.5 ms

    struct Stroke
    {
        int drum;
        double seconds;
        float gain;
    };

    /** A stroke rendered once, then placed in every mic at its gain and delay, duller the further away. */
    void place (std::vector<juce::AudioBuffer<float>>& mics, const Stroke& stroke, juce::Random& random)
    {
        const int length = (int) (0.6 * SmallKit::sampleRate);
        std::vector<float> sound ((size_t) length);
        for (int i = 0; i < length; ++i)
            sound[(size_t) i] = stroke.gain * voices[stroke.drum] ((double) i / SmallKit::sampleRate, random);

        const auto start = (int) std::lround (stroke.seconds * SmallKit::sampleRate);
        for (int m = 0; m < (int) mics.size(); ++m)
        {
            const bool own = m == stroke.drum;
            const auto gain = bleedGain[m][stroke.drum];
            const int at = start + (own ? 0 : bleedDelay);
            float dull = 0.0f;
            for (int i = 0; i < length && at + i < mics[(size_t) m].getNumSamples(); ++i)
            {
                dull = own ? sound[(size_t) i] : dull + 0.3f * (sound[(size_t) i] - dull);
                mics[(size_t) m].addSample (0, at + i, gain * dull);
            }
        }
    }

    std::vector<juce::AudioBuffer<float>> silentMics (double seconds)
    {
        std::vector<juce::AudioBuffer<float>> mics;
        for (int m = 0; m < SmallKit::numDrums; ++m)
        {
            auto& mic = mics.emplace_back (1, (int) (seconds * SmallKit::sampleRate));
            mic.clear();
        }
        return mics;
    }

    void addRoomNoise (std::vector<juce::AudioBuffer<float>>& mics, juce::Random& random)
    {
        for (auto& mic : mics)
            for (int i = 0; i < mic.getNumSamples(); ++i)
                mic.addSample (0, i, 0.0005f * (float) (2.0 * random.nextDouble() - 1.0));
    }
}

SmallKit SmallKit::create()
{
    SmallKit kit;
    juce::Random random (20261214);

    // Two bars of eighth notes at 120 bpm, four times: kick on 1 and 3 (and the "and" of 3 in the second bar),
    // snare on 2 and 4, hi-hat on every eighth, a tom fill closing each pair of bars. Levels vary stroke by stroke.
    std::vector<Stroke> take;
    const double eighth = 0.25;
    for (int pass = 0; pass < 4; ++pass)
    {
        const double bar = 0.5 + pass * 4.0;
        for (int e = 0; e < 16; ++e)
        {
            const double t = bar + e * eighth;
            const auto level = [&] (float low, float high) { return low + (high - low) * (float) random.nextDouble(); };
            take.push_back ({ hat, t, level (0.3f, 0.6f) });
            if (e % 8 == 0 || e == 13)
                take.push_back ({ 0, t, level (0.3f, 0.9f) });
            if (e % 4 == 2 && e < 14)
                take.push_back ({ 1, t + 0.003, level (0.3f, 0.9f) });
            if (e >= 14)
                take.push_back ({ 2, t, level (0.4f, 0.9f) });
        }
    }
    take.push_back ({ 0, 16.75, 0.8f });
    take.push_back ({ 1, 16.75, 0.8f });

    kit.mics = silentMics (18.0);
    for (const auto& stroke : take)
        place (kit.mics, stroke, random);
    addRoomNoise (kit.mics, random);
    return kit;
}

} // namespace tamberlo::test
