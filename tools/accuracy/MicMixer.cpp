/*
 * Mixes one microphone's track into a buffer whose length is fixed at construction: its own drum's
 * close strokes, low-passed bleed of other drums, pink room noise and mains hum, each call adding
 * onto what is already there. addClose and addBleed both go through addStrokes, which scales every
 * stroke so its peak lands at a velocity-derived level plus up to ±1 dB of random play. addStrokes
 * also reports how long each stroke stays under a noise threshold. Every call draws from the Prng
 * it is given, so the same calls in the same order with the same seed give the same track.
 */
#include "MicMixer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace tamberlo::accuracy
{

namespace
{
    // A stroke never sounds exactly like the last one of the same velocity: a little level play.
    constexpr double levelPlayDb = 1.0;
}

MicMixer::MicMixer (const DrumKit& kitToUse, double sampleRateToUse, int64_t lengthInSamples)
    : kit (kitToUse), sampleRate (sampleRateToUse), samples ((size_t) lengthInSamples, 0.0f)
{
}

float MicMixer::closeLevelDb (int velocity)
{
    // Worked: velocity 127 gives -6 dB, velocity 100 gives -6 - 0.3 * 27 = -14.1 dB, and velocity
    // 1 gives -43.8 dB.
    return -6.0f - 0.3f * (float) (127 - velocity);
}

std::vector<int> MicMixer::addStrokes (std::vector<float>& target, const std::vector<Stroke>& strokes, Drum drum,
                                       float gainDb, int delaySamples, Prng& random, float noiseRmsDb) const
{
    // Linear amplitude of the noise's RMS; a stroke counts as heard from its first scaled sample
    // whose magnitude passes it.
    const auto noise = juce::Decibels::decibelsToGain (noiseRmsDb);
    std::vector<int> hidden;
    for (const auto& stroke : strokes)
    {
        if (stroke.drum != drum)
            continue;
        const auto& shot = kit.strokeFor (drum, stroke.velocity);
        const auto levelDb = closeLevelDb (stroke.velocity) + gainDb + (float) random.between (-levelPlayDb, levelPlayDb);
        // Dividing by the shot's own peak puts its loudest sample exactly at levelDb whatever
        // level it was sampled at: velocity 100 with gainDb 0 and no play peaks at about 0.197.
        const auto gain = juce::Decibels::decibelsToGain (levelDb) / shot.peak;

        const auto start = sampleAt (stroke.seconds, sampleRate) + delaySamples;
        const auto end = std::min ((int64_t) target.size(), start + (int64_t) shot.samples.size());
        // Clamping to 0 and to the target's size drops any part of the stroke that falls before
        // the first sample or past the end instead of writing out of range.
        for (auto i = std::max (start, (int64_t) 0); i < end; ++i)
            target[(size_t) i] += gain * shot.samples[(size_t) (i - start)];

        // Searched over the whole shot, including any part cut off by the buffer's end; if no
        // sample passes the threshold the count is the shot's full length.
        const auto rises = std::find_if (shot.samples.begin(), shot.samples.end(),
                                         [&] (float x) { return std::abs (gain * x) > noise; });
        hidden.push_back ((int) (rises - shot.samples.begin()));
    }
    return hidden;
}

std::vector<int> MicMixer::addClose (const std::vector<Stroke>& strokes, Drum drum, float gainDb, Prng& random,
                                     float noiseRmsDb)
{
    return addStrokes (samples, strokes, drum, gainDb, 0, random, noiseRmsDb);
}

void MicMixer::addBleed (const std::vector<Stroke>& strokes, Drum drum, const BleedPath& path, Prng& random)
{
    // A separate zeroed buffer lets the low-pass act on this drum's bleed alone, not on the close
    // strokes and noise already mixed in.
    std::vector<float> bleed (samples.size(), 0.0f);
    // The hidden counts are not needed for bleed, so the 0 dBFS threshold only fills the argument.
    addStrokes (bleed, strokes, drum, path.gainDb, path.delaySamples, random, 0.0f);

    // The other drum is off-axis and further away: its highs are lost on the way.
    juce::IIRFilter filter;
    // A new filter on each call starts from zero state, so one drum's bleed does not ring into the
    // next.
    filter.setCoefficients (juce::IIRCoefficients::makeLowPass (sampleRate, path.lowpassHz));
    filter.processSamples (bleed.data(), (int) bleed.size());

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] += bleed[i];
}

void MicMixer::addRoomNoise (float rmsDb, Prng& random)
{
    // Pink noise from white through three leaky integrators (P. Kellet's economy filter).
    std::vector<float> noise (samples.size());
    // b0 to b2 hold the integrators' states; the sum of squares measures the raw noise so it can
    // be scaled to exactly rmsDb afterwards.
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, sumOfSquares = 0.0;
    for (auto& x : noise)
    {
        const double white = random.between (-1.0, 1.0);
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        x = (float) (b0 + b1 + b2 + white * 0.1848);
        sumOfSquares += (double) x * x;
    }
    // The max guards an empty buffer, and the 1e-12 floor below guards against dividing by a zero
    // RMS.
    const auto rms = std::sqrt (sumOfSquares / (double) std::max ((size_t) 1, noise.size()));
    const auto scale = (float) (juce::Decibels::decibelsToGain ((double) rmsDb) / std::max (rms, 1.0e-12));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] += scale * noise[i];
}

void MicMixer::addHum (float levelDb, Prng& random)
{
    struct Harmonic { double multiple, belowDb; };
    // The fundamental sits at levelDb, the third harmonic 8 dB below it and the fifth 14 dB below,
    // each with its own random phase.
    constexpr Harmonic harmonics[] { { 1.0, 0.0 }, { 3.0, 8.0 }, { 5.0, 14.0 } };
    for (const auto& h : harmonics)
    {
        const double amplitude = juce::Decibels::decibelsToGain ((double) levelDb - h.belowDb);
        const double phase = random.between (0.0, juce::MathConstants<double>::twoPi);
        // Radians per sample: at 48000 Hz the 150 Hz third harmonic advances 2π · 150 / 48000 ≈
        // 0.0196 rad.
        const double step = juce::MathConstants<double>::twoPi * 50.0 * h.multiple / sampleRate;
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] += (float) (amplitude * std::sin (phase + step * (double) i));
    }
}

} // namespace tamberlo::accuracy
