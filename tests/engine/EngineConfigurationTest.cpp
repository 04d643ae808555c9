/*
 * These tests check how TriggerEngine::prepare derives its buffer and frame lengths from the
 * sample rate, and how it falls back on unusable rates or channel counts. They also check the
 * default settings record, the decibel and one-pole helpers, and that process() zeroes output
 * channels beyond those prepared and accepts a zero-length call.
 */
#include "engine/Conversions.h"
#include "engine/TriggerEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tamberlo;

namespace
{
    // Discards every callback, for tests that look only at the engine's state or output buffers.
    struct NullListener : EngineListener
    {
        void onMidiMessage (int, uint8_t, uint8_t, uint8_t) override {}
        void onDisplayFrame (const DisplayFrame&) override {}
        void onHitEvent (const HitEvent&) override {}
    };
}

TEST (EngineConfiguration, lengthsScaleWithTheRateFactor)
{
    struct Case { double rate; int factor; };
    // By these cases the factor is 1 up to 60 kHz, 2 from 88.2 up to 120 kHz, and 4 at 176.4 and
    // 192 kHz.
    const Case cases[] { { 44100, 1 }, { 48000, 1 }, { 60000, 1 }, { 88200, 2 }, { 96000, 2 },
                         { 120000, 2 }, { 176400, 4 }, { 192000, 4 } };

    for (const auto c : cases)
    {
        TriggerEngine engine;
        engine.prepare (c.rate, 2);
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (engine.rateFactor, c.factor);
        EXPECT_EQ (engine.fftSize, 512 * c.factor);
        EXPECT_EQ (engine.preOnsetSamples, 32 * c.factor);
        EXPECT_EQ (engine.delaySamples, 768 * c.factor);
        EXPECT_EQ (engine.samplesPerFrame, 64 * c.factor);
        // Delay and frame length scale by the same factor, so the delay is always 12 frames (768 /
        // 64).
        EXPECT_EQ (engine.delaySamples / engine.samplesPerFrame, 12);
    }
}

TEST (EngineConfiguration, unusableRateAndChannelCountFallBackToDefaults)
{
    for (const double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN() })
    {
        TriggerEngine engine;
        // Zero channels, with a zero, negative or NaN rate, must leave 48 kHz, one channel and the
        // 768-sample delay.
        engine.prepare (rate, 0);
        EXPECT_EQ (engine.sampleRate, 48000.0);
        EXPECT_EQ (engine.numChannels, 1);
        EXPECT_EQ (engine.delaySamples, 768);
    }
}

TEST (EngineConfiguration, defaultSettingsRecordHoldsTheDocumentedValues)
{
    const EngineSettings s;
    EXPECT_EQ (s.outputGain, 0.0f);
    EXPECT_EQ (s.mix, 100.0f);
    // The test also pins outputGain before mix in the struct's memory layout.
    EXPECT_LT (offsetof (EngineSettings, outputGain), offsetof (EngineSettings, mix));
    EXPECT_EQ (s.threshold, -30.0f);
    EXPECT_TRUE (s.gateEnable);
    EXPECT_FALSE (s.matchEnable);
}

TEST (EngineConversions, decibelsAndOnePoleCoefficients)
{
    EXPECT_FLOAT_EQ (levelToDb (1.0f), 0.0f);
    EXPECT_FLOAT_EQ (levelToDb (0.1f), -20.0f);
    EXPECT_EQ (levelToDb (0.000001f), -120.0f);
    EXPECT_EQ (levelToDb (0.0f), -120.0f);
    EXPECT_NEAR (dbToGain (-6.0f), 0.501187f, 1e-6);
    // The coefficient is 1 − exp(−1 / (seconds × rate)); 10 ms at 48 kHz is 480 samples. A zero
    // time gives 1 − exp(−1), as for a one-sample time.
    EXPECT_NEAR (onePoleCoefficient (0.010, 48000.0), 1.0 - std::exp (-1.0 / 480.0), 1e-7);
    EXPECT_NEAR (onePoleCoefficient (0.0, 48000.0), 1.0 - std::exp (-1.0), 1e-7);
}

TEST (EngineProcess, moreChannelsThanPreparedAreSilencedAndEmptyCallsAreHarmless)
{
    TriggerEngine engine;
    engine.prepare (48000.0, 1);
    engine.settings.gateEnable = false;
    NullListener listener;

    std::vector<float> a (64, 1.0f), b (64, 1.0f);
    float* channels[] { a.data(), b.data() };
    // The zero-length call comes first and must change nothing. The 64-sample call then passes two
    // channels to an engine prepared for one, and the second channel must come out as zeros.
    engine.process (channels, channels, 2, nullptr, 0, listener);
    engine.process (channels, channels, 2, nullptr, 64, listener);

    for (float v : b)
        EXPECT_EQ (v, 0.0f);
}
