/*
 * Synthesizes the demo performance: a kick mic and a snare mic, plus separate learning clips of
 * isolated kicks and of bleed. Each drum sound is a small stateful lambda giving a sample for a
 * time since onset, and add mixes one into a buffer. Kicks are rendered afresh for each
 * microphone. Noise-based snares and hats are rendered once and copied into both, so the bleed
 * matches the direct sound exactly. A fixed random seed makes every run produce the same noise.
 */
#include "DemoPerformance.h"

#include <cmath>

namespace tamberlo
{

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr double rate = DemoPerformance::sampleRate;

    // How loud each drum reaches each microphone, and how late (about 35 cm of air).
    constexpr float snareInKickMic = 0.25f, hatInKickMic = 0.08f;
    constexpr float kickInSnareMic = 0.1f, hatInSnareMic = 0.3f;
    constexpr double crossMicDelay = 0.001;

    // Any strength that is not loud or medium counts as soft: 0.75, 0.35 or 0.1.
    float kickGain (DemoPerformance::Strength s)
    {
        return s == DemoPerformance::Strength::loud ? 0.75f : s == DemoPerformance::Strength::medium ? 0.35f : 0.1f;
    }

    // Rounds to the nearest sample: at 48 kHz, 0.25 s is sample 12000.
    int toSample (double seconds) { return (int) std::lround (seconds * rate); }

    /** Adds one sound, rendered by `voice` (time since onset → sample), from `seconds` on for `length` seconds. */
    template <typename Voice>
    void add (juce::AudioBuffer<float>& track, double seconds, double length, float gain, Voice&& voice)
    {
        // Time runs from the unclamped start, so a sound placed before the buffer begins is cut
        // off, not shifted. The end is clipped to the buffer's length: a kick at 7.25 s lasting 1
        // s ends at sample 396000, inside the 408000 of 8.5 s.
        const int start = toSample (seconds);
        const int end = std::min (track.getNumSamples(), start + toSample (length));
        auto* out = track.getWritePointer (0);
        for (int i = std::max (start, 0); i < end; ++i)
            out[i] += gain * voice ((double) (i - start) / rate);
    }

    // A kick starts at full level on its first sample (a cosine), so its onset is exact to the sample.
    auto kickVoice()
    {
        return [phase = 0.0, last = 0.0] (double t) mutable
        {
            // The pitch glides from 48 + 62 = 110 Hz down towards 48 Hz, with a time constant of
            // 25 ms.
            const double frequency = 48.0 + 62.0 * std::exp (-t / 0.025);
            // Phase is built up from the frequency over each step, because the frequency changes
            // with time. That state is why every kick needs its own kickVoice().
            phase += t > 0.0 ? twoPi * frequency * (t - last) : 0.0;
            last = t;
            const double body = std::cos (phase) * std::exp (-t / 0.040);
            const double click = 0.2 * std::sin (twoPi * 1800.0 * t) * std::exp (-t / 0.0012);
            return (float) (body + click);
        };
    }

    auto snareVoice (juce::Random& random)
    {
        return [&random] (double t)
        {
            const double tone = 0.5 * std::sin (twoPi * 185.0 * t) * std::exp (-t / 0.05);
            const double noise = 0.6 * (2.0 * random.nextDouble() - 1.0) * std::exp (-t / 0.07);
            return (float) (tone + noise);
        };
    }

    auto hatVoice (juce::Random& random)
    {
        return [&random, previous = 0.0] (double t) mutable
        {
            const double white = 2.0 * random.nextDouble() - 1.0;
            const double bright = 0.5 * (white - previous); // a first difference leaves the highs
            previous = white;
            return (float) (bright * std::exp (-t / 0.02));
        };
    }

    juce::AudioBuffer<float> silence (double seconds)
    {
        juce::AudioBuffer<float> buffer (1, toSample (seconds));
        buffer.clear();
        return buffer;
    }
}

DemoPerformance DemoPerformance::create()
{
    using S = Strength;
    DemoPerformance demo;
    // A fixed seed, so the snare and hat noise is identical on every run.
    juce::Random random (20261214);

    // 2.75 and 2.81 s form the double kick, 60 ms apart. The three strengths give the soft, medium
    // and loud kicks.
    demo.kicks = { { 0.25, S::loud },   { 1.00, S::soft },   { 1.25, S::loud },   { 2.25, S::medium },
                   { 2.75, S::medium }, { 2.81, S::loud },   { 3.25, S::loud },   { 4.25, S::soft },
                   { 4.50, S::medium }, { 5.25, S::loud },   { 6.25, S::medium }, { 6.75, S::soft },
                   { 7.25, S::loud } };

    struct Stroke { double seconds; float gain; };
    const Stroke snares[] { { 0.75, 0.8f }, { 1.75, 0.8f }, { 3.75, 0.3f }, { 3.77, 0.8f }, // a flam
                            { 4.75, 0.8f }, { 5.75, 0.7f }, { 7.75, 0.8f } };
    const double hats[] { 0.50, 1.50, 2.50, 3.50, 4.00, 5.00, 5.50, 6.00, 7.00, 7.50 };

    demo.kickMic = silence (8.5);
    demo.snareMic = silence (8.5);

    for (const auto& kick : demo.kicks)
    {
        add (demo.kickMic, kick.seconds, 1.0, kickGain (kick.strength), kickVoice());
        // The snare mic hears each kick 1 ms later, at a tenth of its level.
        add (demo.snareMic, kick.seconds + crossMicDelay, 1.0, kickInSnareMic * kickGain (kick.strength), kickVoice());
    }

    // Bleed is the same stroke heard from further away, so each stroke is rendered once and placed twice.
    const auto placeTwice = [&] (double seconds, double length, float gain, auto voice, float inKickMic, float inSnareMic)
    {
        auto stroke = silence (length);
        add (stroke, 0.0, length, gain, voice);
        // The time since onset maps back to the same sample of the rendered stroke. Reading stays
        // inside the stroke, because add stops after toSample(length) samples.
        add (demo.kickMic, seconds + crossMicDelay, length, inKickMic, [&] (double t) { return stroke.getSample (0, toSample (t)); });
        add (demo.snareMic, seconds, length, inSnareMic, [&] (double t) { return stroke.getSample (0, toSample (t)); });
    };
    for (const auto& snare : snares)
        placeTwice (snare.seconds, 0.6, snare.gain, snareVoice (random), snareInKickMic, 1.0f);
    for (const auto seconds : hats)
        placeTwice (seconds, 0.2, 0.7f, hatVoice (random), hatInKickMic, hatInSnareMic);

    demo.learnKick = silence (2.5);
    // Four isolated kicks at different gains, 0.5 s apart, so learning sees a range of levels with
    // nothing overlapping.
    for (const auto& [seconds, gain] : { std::pair { 0.25, 0.75f }, { 0.75, 0.35f }, { 1.25, 0.5f }, { 1.75, 0.2f } })
        add (demo.learnKick, seconds, 0.6, gain, kickVoice());

    demo.learnBleed = silence (3.5);
    // The bleed clips use the levels those drums reach the kick mic with in the performance: snare
    // 0.8 × 0.25 = 0.2, hat 0.7 × 0.08 = 0.056.
    for (const auto seconds : { 0.25, 0.75, 1.25 })
        add (demo.learnBleed, seconds, 0.6, 0.8f * snareInKickMic, snareVoice (random));
    for (const auto seconds : { 1.75, 2.25, 2.75 })
        add (demo.learnBleed, seconds, 0.2, 0.7f * hatInKickMic, hatVoice (random));

    return demo;
}

} // namespace tamberlo
