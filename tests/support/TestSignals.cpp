/*
 * Generates deterministic test signals. Each add function mixes its sound into the buffer from
 * sample at, or 0 if at is negative, up to the buffer's end. Time is measured from at, so a
 * negative at starts the sound partway through. Noise comes from a seeded congruential generator,
 * so a seed always reproduces its burst. kickAndSnareMics builds two microphone tracks from these
 * kicks and bursts.
 */
#include "TestSignals.h"

#include <algorithm>
#include <cmath>

namespace tamberlo::test
{

namespace
{
    constexpr double twoPi = 6.283185307179586;
}

Signal silence (int length)
{
    return Signal ((size_t) length, 0.0f);
}

void addClick (Signal& signal, int at, float amplitude)
{
    if (at >= 0 && at < (int) signal.size())
        signal[(size_t) at] += amplitude;
}

void addKick (Signal& signal, int at, double sampleRate, float amplitude, double frequency, double decaySeconds)
{
    // With at = −48 at 48 kHz, the first written sample already lies 1 ms into the sound.
    for (int i = std::max (at, 0); i < (int) signal.size(); ++i)
    {
        const double t = (i - at) / sampleRate;
        signal[(size_t) i] += (float) (amplitude * std::exp (-t / decaySeconds) * std::cos (twoPi * frequency * t));
    }
}

void addSwellingKick (Signal& signal, int at, double sampleRate, float amplitude, double attackSeconds,
                      double frequency, double decaySeconds)
{
    for (int i = std::max (at, 0); i < (int) signal.size(); ++i)
    {
        const double t = (i - at) / sampleRate;
        const double swell = 1.0 - std::exp (-t / attackSeconds);
        const double body = swell * std::exp (-t / decaySeconds) * std::sin (twoPi * frequency * t);
        const double click = 0.1 * std::exp (-t / 0.0005) * std::cos (twoPi * 3000.0 * t);
        signal[(size_t) i] += (float) (amplitude * (body + click));
    }
}

void addSnare (Signal& signal, int at, double sampleRate, float strength, uint32_t seed)
{
    // Wire noise scales with strength squared and the body linearly: at 0.5 the noise peaks at
    // 0.15 against a body of 0.25, at 1.0 at 0.6 against 0.5.
    addNoiseBurst (signal, at, sampleRate, 0.6f * strength * strength, 0.04, seed);
    for (int i = std::max (at, 0); i < (int) signal.size(); ++i)
    {
        const double t = (i - at) / sampleRate;
        signal[(size_t) i] += (float) (0.5 * strength * std::exp (-t / 0.06) * std::sin (twoPi * 190.0 * t));
    }
}

void addRingingTom (Signal& signal, int at, double sampleRate, float amplitude)
{
    for (int i = std::max (at, 0); i < (int) signal.size(); ++i)
    {
        const double t = (i - at) / sampleRate;
        // The two modes lie 8 Hz apart, so the tom's level beats eight times a second.
        const double ring = std::sin (twoPi * 95.0 * t) + 0.8 * std::sin (twoPi * 103.0 * t);
        signal[(size_t) i] += (float) (0.55 * amplitude * std::exp (-t / 0.35) * ring);
    }
}

void addNoiseBurst (Signal& signal, int at, double sampleRate, float amplitude, double decaySeconds, uint32_t seed)
{
    uint32_t state = seed;
    for (int i = std::max (at, 0); i < (int) signal.size(); ++i)
    {
        state = state * 1664525u + 1013904223u;
        // Top 24 bits over 2²³ span [0, 2); subtracting 1 gives white noise in [−1, 1).
        const double white = (double) (state >> 8) / 8388608.0 - 1.0;
        const double t = (i - at) / sampleRate;
        signal[(size_t) i] += (float) (amplitude * std::exp (-t / decaySeconds) * white);
    }
}

void addSine (Signal& signal, double sampleRate, float amplitude, double frequency)
{
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += (float) (amplitude * std::sin (twoPi * frequency * (double) i / sampleRate));
}

KickAndSnareMics kickAndSnareMics (int numStrokes, const std::function<int (int)>& wiringDelay)
{
    constexpr double rate = 48000.0;
    // One 24000-sample slot per stroke plus two spare ones: three strokes give 120000 samples.
    const int length = 24000 * (numStrokes + 2);
    KickAndSnareMics mics { silence (length), silence (length) };
    for (int i = 0; i < numStrokes; ++i)
    {
        // Stroke 1 puts its kick at 36000 and its snare at 48000.
        const int kick = 12000 + i * 24000, snare = kick + 12000;
        addKick (mics.kickMic, kick, rate, 0.8f);
        // wiringDelay is called twice per stroke, so both calls must return the same value for the
        // kick bleed and the snare to share one delay.
        addKick (mics.snareMic, kick + snareBleedDelay + wiringDelay (i), rate, 0.08f);
        // The same seed on both microphones gives the same noise pattern, shifted only by the
        // bleed and wiring delays.
        const auto seed = (uint32_t) (i + 1);
        addNoiseBurst (mics.kickMic, snare + snareBleedDelay, rate, 0.2f, 0.05, seed);
        addNoiseBurst (mics.snareMic, snare + wiringDelay (i), rate, 0.8f, 0.05, seed);
    }
    return mics;
}

} // namespace tamberlo::test
