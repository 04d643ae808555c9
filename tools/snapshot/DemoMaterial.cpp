/*
 * Synthesises deterministic mono drum audio at DemoMaterial::sampleRate and saves it as 24-bit WAV
 * files. Each instrument generator adds its sound into an existing buffer from a time in seconds
 * and stops at the buffer's end, so hits can overlap and mix. The three builders lay hits out on
 * silent buffers, and writeTo renders all three and saves them. Noise comes from juce::Random
 * generators with fixed seeds, so every call yields the same samples.
 */
#include "DemoMaterial.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace tamberlo::DemoMaterial
{
namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    juce::AudioBuffer<float> silence (double seconds)
    {
        // The length is truncated to whole samples: 4.2 s gives 201600 samples.
        juce::AudioBuffer<float> buffer (1, (int) (seconds * sampleRate));
        buffer.clear();
        return buffer;
    }

    /** A kick: a sine falling from 110 to 48 Hz under a fast decay, with a short beater click. */
    void addKick (juce::AudioBuffer<float>& buffer, double at, float gain)
    {
        auto* data = buffer.getWritePointer (0);
        // The start time is truncated to a sample index, so a hit at 0.1 s starts at sample 4800.
        const auto start = (int) (at * sampleRate);
        double phase = 0.0;
        // The loop ends at the buffer's end or after 0.6 s (28800 samples), whichever comes first.
        for (int i = 0; start + i < buffer.getNumSamples() && i < (int) (0.6 * sampleRate); ++i)
        {
            const auto t = i / sampleRate;
            // The frequency is accumulated into the phase, so the sweep has no jumps. It starts at
            // 110 Hz and is about 48 + 62/e ≈ 70.8 Hz after 30 ms, settling towards 48 Hz.
            phase += twoPi * (48.0 + 62.0 * std::exp (-t / 0.03)) / sampleRate;
            const auto body = std::sin (phase) * std::exp (-t / 0.16);
            const auto click = std::exp (-t / 0.002) * 0.5;
            data[start + i] += gain * (float) (body + click);
        }
    }

    /** A snare: a 190 Hz shell tone and bright noise, both decaying fast. */
    void addSnare (juce::AudioBuffer<float>& buffer, double at, float gain, juce::Random& random)
    {
        auto* data = buffer.getWritePointer (0);
        const auto start = (int) (at * sampleRate);
        float previousNoise = 0.0f;
        for (int i = 0; start + i < buffer.getNumSamples() && i < (int) (0.4 * sampleRate); ++i)
        {
            const auto t = i / sampleRate;
            const auto noise = random.nextFloat() * 2.0f - 1.0f;
            // Subtracting 0.7 of the previous noise sample damps low frequencies and lifts high
            // ones.
            const auto bright = noise - 0.7f * previousNoise; // tilt the noise towards the top
            previousNoise = noise;
            const auto tone = std::sin (twoPi * 190.0 * t) * std::exp (-t / 0.05);
            data[start + i] += gain * (float) (0.5 * tone + 0.7 * bright * std::exp (-t / 0.09));
        }
    }

    /** A closed hi-hat: very bright, very short noise. */
    void addHat (juce::AudioBuffer<float>& buffer, double at, float gain, juce::Random& random)
    {
        auto* data = buffer.getWritePointer (0);
        const auto start = (int) (at * sampleRate);
        float previous = 0.0f;
        for (int i = 0; start + i < buffer.getNumSamples() && i < (int) (0.08 * sampleRate); ++i)
        {
            const auto noise = random.nextFloat() * 2.0f - 1.0f;
            // The difference of consecutive noise samples brightens the noise further, and a 12 ms
            // decay keeps the hat short.
            data[start + i] += gain * (noise - previous) * std::exp ((float) (-i / sampleRate / 0.012));
            previous = noise;
        }
    }

    bool writeWav (const juce::AudioBuffer<float>& buffer, const juce::File& file)
    {
        // The old file is removed first because a JUCE FileOutputStream writes after any existing
        // contents.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        if (! stream->openedOk())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, 1, 24, {}, 0));
        if (writer == nullptr)
            return false;
        // Released only once a writer exists. If creation fails, the unique_ptr still holds the
        // stream and deletes it.
        stream.release(); // the writer owns it now
        return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
} // namespace

juce::AudioBuffer<float> kickTakes()
{
    // Eight kicks sit every 0.5 s from 0.1 s, with gains 0.08 to 0.36. The last starts at 3.6 s,
    // and its 0.6 s tail ends exactly at 4.2 s.
    auto buffer = silence (4.2);
    for (int i = 0; i < 8; ++i)
        addKick (buffer, 0.1 + 0.5 * i, 0.08f + 0.04f * (float) i);
    return buffer;
}

juce::AudioBuffer<float> snareTakes()
{
    juce::Random random (7);
    // Six snares with gains 0.25 to 0.40. The last starts at 2.6 s and its 0.4 s tail ends at 3.0
    // s, inside the 3.3 s buffer.
    auto buffer = silence (3.3);
    for (int i = 0; i < 6; ++i)
        addSnare (buffer, 0.1 + 0.5 * i, 0.25f + 0.03f * (float) i, random);
    return buffer;
}

juce::AudioBuffer<float> drumTrack()
{
    // Two bars at 120 bpm: kick on 1, the "and" of 2 and 3; snare bleed on 2 and 4; hats on eighths; the
    // second bar ends with a pickup kick. The kicks vary from ghost notes to accents so the velocities spread.
    juce::Random random (11);
    auto buffer = silence (4.0);
    constexpr double beat = 0.5;
    // A gain of 0 means no kick: the first bar has three kicks, and the second has four, including
    // the pickup at beat 3.5.
    const float kickGains[2][4] = { { 0.3f, 0.07f, 0.15f, 0.0f }, { 0.22f, 0.1f, 0.36f, 0.19f } };
    for (int bar = 0; bar < 2; ++bar)
    {
        // One bar is 4 beats of 0.5 s, so the second bar starts at 2.1 s.
        const auto barStart = 0.1 + 4 * beat * bar;
        const double kicks[] = { 0.0, 1.5, 2.0, 3.5 };
        for (int k = 0; k < 4; ++k)
            if (kickGains[bar][k] > 0.0f)
                addKick (buffer, barStart + kicks[k] * beat, kickGains[bar][k]);
        for (const double snareBeat : { 1.0, 3.0 })
            addSnare (buffer, barStart + snareBeat * beat, 0.16f, random);
        for (int eighth = 0; eighth < 8; ++eighth)
            addHat (buffer, barStart + eighth * beat / 2 + 0.01, 0.03f, random);
    }
    return buffer;
}

juce::String writeTo (const juce::File& folder)
{
    // createDirectory also succeeds for a folder that already exists.
    if (! folder.createDirectory())
        return "cannot create " + folder.getFullPathName();

    // All three buffers are built before any file is written. Writing stops at the first failure.
    const std::pair<const char*, juce::AudioBuffer<float>> files[] {
        { "kick.wav", kickTakes() }, { "snare.wav", snareTakes() }, { "drums.wav", drumTrack() }
    };
    for (const auto& [name, buffer] : files)
        if (! writeWav (buffer, folder.getChildFile (name)))
            return "cannot write " + folder.getChildFile (name).getFullPathName();
    return {};
}

} // namespace tamberlo::DemoMaterial
