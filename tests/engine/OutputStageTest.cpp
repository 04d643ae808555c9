/*
 * Tests the audio path after detection: the pure latency delay, mix and output gain, the gate that
 * opens for hits, the compressor, and the listen-detection and MIDI-only output modes. Engine
 * tests run signals through EngineRig and compare the output sample by sample with the input
 * shifted by delaySamples, which is 768 at 48 kHz. Gate and Compressor tests build timings with
 * their timingFor and settingsFor helpers. They then advance one sample per call and check the
 * gain against values worked out from the settings.
 */
#include "EngineHarness.h"

#include "engine/Compressor.h"
#include "engine/Gate.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamberlo;
using namespace tamberlo::test;

TEST (OutputStage, theOutputIsTheInputDelayedByExactlyTheLatency)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        EngineRig rig (rate, 2);
        const int length = 8000;
        std::vector<Signal> input { silence (length), silence (length) };
        addClick (input[0], 100, 1.0f);
        addClick (input[1], 3000, -0.5f);

        // The 500-sample blocks do not line up with the 64-sample frames, so the delay must hold
        // across block boundaries too.
        const auto output = rig.run (input, 500);
        const int D = rig.engine.delaySamples;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (output[(size_t) ch][(size_t) i], i >= D ? input[(size_t) ch][(size_t) (i - D)] : 0.0f)
                    << rate << " Hz, channel " << ch << ", sample " << i;
    }
}

TEST (OutputStage, atZeroMixTheOutputIsTheDelayedDryInputTimesTheOutputGain)
{
    EngineRig rig;
    auto& s = rig.engine.settings;
    s.gateEnable = true;
    s.compEnable = true;
    s.compThreshold = -40.0f;
    s.mix = 0.0f;
    s.outputGain = -6.0f;
    rig.engine.reset(); // the gate starts closed

    auto input = silence (6000);
    addKick (input, 2000, 48000.0, 0.5f);
    addSine (input, 48000.0, 0.01f, 440.0);
    const auto output = rig.run (input);

    // From the latency on, the output is just the delayed input times -6 dB, so at zero mix
    // neither the gate nor the compressor changes the output.
    for (int i = 768; i < 6000; ++i)
        ASSERT_NEAR (output[0][(size_t) i], input[(size_t) i - 768] * dbToGain (-6.0f), 1e-7) << i;
}

TEST (OutputStage, theGateIsClosedUntilAHitAndRampsOpenJustBeforeIt)
{
    EngineRig rig;
    rig.engine.settings.gateEnable = true;
    rig.engine.reset();

    const int onset = 3000, hitOut = onset + 768;
    auto input = silence (20000);
    addSine (input, 48000.0, 0.01f, 440.0); // -40 dB underneath: never detected, shows the gate gain
    addKick (input, onset, 48000.0, 0.5f);
    const auto output = rig.run (input);
    const auto& out = output[0];

    for (int i = 0; i < hitOut - 24; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << i;               // closed, floor exactly 0 at -80 dB
    for (int k = 1; k <= 24; ++k)                             // ramp: gain k/24 … reaching 1 before the hit
    {
        // Sample hitOut - 24 + k - 1 gets gain k/24, so gain reaches 1 on the sample just before
        // the hit.
        const int i = hitOut - 24 + k - 1;
        ASSERT_NEAR (out[(size_t) i], input[(size_t) i - 768] * (float) k / 24.0f, 1e-6) << i;
    }
    for (int i = hitOut; i < hitOut + 3840; ++i)              // 80 ms hold at unity
        ASSERT_EQ (out[(size_t) i], input[(size_t) i - 768]) << i;
    EXPECT_LT (std::abs (out[(size_t) hitOut + 3840 + 5760]), 0.001f * 0.6f); // -60 dB after the release
}

TEST (OutputStage, gateShapeFollowsHoldReleaseAndRange)
{
    struct Case { float holdMs, releaseMs, rangeDb; int64_t checkAt; float expected, tolerance; };
    const Case cases[] {
        { 0.0f, 120.0f, -80.0f, 1000, 1.0f, 0.0f },            // no hold: 1 only at the hit …
        { 0.0f, 120.0f, -80.0f, 1001, std::exp (-6.9f / 5760.0f), 1e-6f },  // … then the release begins
        { 0.0f, 120.0f, -80.0f, 1000 + 5760, std::exp (-6.9f), 1e-5f },    // 60 dB of the way after the release time
        { 10.0f, 120.0f, -80.0f, 1479, 1.0f, 0.0f },           // held for 480 samples
        { 0.0f, 1.0f, -80.0f, 100000, 0.0f, 1e-30f },          // -80 dB is fully closed
        { 0.0f, 1.0f, -40.0f, 100000, 0.01f, 1e-6f },          // otherwise the floor is the range
    };

    for (const auto c : cases)
    {
        // Release 120 ms is 5760 samples at 48 kHz, and e^-6.9 ≈ 0.001, which is -60 dB. A 10 ms
        // hold keeps the gain at 1 for samples 1000 to 1479.
        const auto timing = Gate::timingFor (0.5f, c.holdMs, c.releaseMs, c.rangeDb, 48000.0);
        Gate gate;
        gate.reset (true);
        gate.open (1000);
        float gain = 0.0f;
        // The gate advances one sample per call from 0, so its state at checkAt reflects every
        // sample before it.
        for (int64_t t = 0; t <= c.checkAt; ++t)
            gain = gate.advance (t, timing);
        EXPECT_NEAR (gain, c.expected, c.tolerance) << c.holdMs << " ms hold, " << c.rangeDb << " dB, at " << c.checkAt;
    }

    // A range of -79.9 dB still gives a zero floor, but -79.8 dB does not.
    EXPECT_EQ (Gate::timingFor (0.5f, 0.0f, 1.0f, -79.9f, 48000.0).floor, 0.0f);
    EXPECT_GT (Gate::timingFor (0.5f, 0.0f, 1.0f, -79.8f, 48000.0).floor, 0.0f);
}

TEST (OutputStage, aFullGateQueueDropsFurtherOpenings)
{
    Gate gate;
    gate.reset (true);
    for (int k = 0; k < Gate::queueSize; ++k)
        EXPECT_TRUE (gate.open (1000 + k));
    EXPECT_FALSE (gate.open (5000));
    EXPECT_EQ (gate.getQueuedCount(), Gate::queueSize);

    const auto timing = Gate::timingFor (0.5f, 0.0f, 1.0f, -80.0f, 48000.0);
    float largestLater = 0.0f;
    for (int64_t t = 0; t < 6000; ++t)
    {
        const float gain = gate.advance (t, timing);
        if (t >= 4000)
            largestLater = std::max (largestLater, gain);
    }
    EXPECT_EQ (gate.getQueuedCount(), 0);
    // The queued openings near 1000 have released by 4000 (1 ms release), and the refused opening
    // at 5000 adds nothing.
    EXPECT_LT (largestLater, 1e-6f); // the dropped opening at 5000 never opens
}

TEST (OutputStage, theCompressorSettlesOnItsStaticCurve)
{
    struct Case { float levelDb, ratio, knee, expectedReductionDb; };
    // With threshold -18, ratio 4 and knee 6, the knee spans -21 to -15 dB. In the knee the
    // reduction is 0.75·(x + 21)²/12, so -18 gives 0.5625. Above it the reduction is 0.75·(x +
    // 18), so -12 gives 4.5.
    const Case cases[] {
        { -18.0f, 4.0f, 6.0f, 0.5625f },  // in the knee: 0.75 · 9 / 12
        { -12.0f, 4.0f, 6.0f, 4.5f },
        { -24.0f, 4.0f, 6.0f, 0.0f },
        { -6.0f, 0.5f, 6.0f, 0.0f },      // a ratio below 1 does not compress (or expand)
        { -18.0f, 4.0f, -6.0f, 0.0f },    // a negative knee is a hard knee
        { -12.0f, 4.0f, -6.0f, 4.5f },
    };

    for (const auto c : cases)
    {
        const auto s = Compressor::settingsFor (true, -18.0f, c.ratio, 5.0f, 100.0f, c.knee, 0.0f, 48000.0);
        Compressor compressor;
        float gain = 1.0f;
        // Two seconds of constant level let the gain settle fully on the static curve.
        for (int i = 0; i < 96000; ++i)
            gain = compressor.process (dbToGain (c.levelDb), s);
        EXPECT_NEAR (compressor.getGainReductionDb(), c.expectedReductionDb, 1e-4) << c.levelDb << " dB, " << c.ratio << ":1";
        EXPECT_NEAR (gain, dbToGain (-c.expectedReductionDb), 1e-5);
    }
}

TEST (OutputStage, makeUpGainAppliesOnlyWhileTheCompressorIsOn)
{
    for (const bool on : { true, false })
    {
        const auto s = Compressor::settingsFor (on, -18.0f, 4.0f, 5.0f, 100.0f, 6.0f, 6.0f, 48000.0);
        Compressor compressor;
        // At -40 dB there is no reduction, so the gain is the 6 dB make-up when on and exactly 1
        // when off.
        EXPECT_NEAR (compressor.process (dbToGain (-40.0f), s), on ? dbToGain (6.0f) : 1.0f, 1e-6);
        EXPECT_EQ (compressor.getGainReductionDb(), 0.0f);
    }
}

TEST (OutputStage, theCompressorActsOnTheDelayedSignalWithOneGainForAllChannels)
{
    EngineRig rig (48000.0, 2);
    auto& s = rig.engine.settings;
    s.compEnable = true;
    s.compThreshold = -18.0f;
    std::vector<Signal> input { Signal (48000, 0.5f), Signal (48000, 0.125f) }; // -6 dB and -18 dB
    const auto output = rig.run (input);

    // The louder channel sets the gain: about 12 dB over, 3/4 of that as reduction, for both channels.
    const float reductionDb = 0.75f * (levelToDb (0.5f) + 18.0f);
    EXPECT_NEAR (output[0].back(), 0.5f * dbToGain (-reductionDb), 1e-5);
    EXPECT_NEAR (output[1].back(), 0.125f * dbToGain (-reductionDb), 1e-5);
    // Sample 767 is the last one before the latency, so it is still silent.
    EXPECT_EQ (output[0][767], 0.0f);
}

TEST (OutputStage, listenDetectionPlaysTheDelayedFilteredMonoMixOnEveryChannel)
{
    EngineRig rig (48000.0, 2);
    auto& s = rig.engine.settings;
    s.outputMode = OutputMode::listenDetection;
    s.hpf = 500.0f;
    s.lpf = 5000.0f;
    s.gateEnable = true;   // neither gate nor compressor touches this mode
    s.compEnable = true;

    std::vector<Signal> input { silence (6000), silence (6000) };
    addSine (input[0], 48000.0, 0.5f, 300.0);
    addNoiseBurst (input[1], 1000, 48000.0, 0.5f);
    const auto output = rig.run (input);

    DetectionFilter reference;
    reference.setHighPass (500.0f, 48000.0);
    reference.setLowPass (5000.0f, 48000.0);
    for (int i = 0; i < 6000; ++i)
    {
        // The expected output is a fresh filter run on the average of the two channels, delayed
        // 768 samples. Both output channels must equal it exactly.
        const float expected = i >= 768 ? reference.process ((input[0][(size_t) i - 768] + input[1][(size_t) i - 768]) / 2.0f) : 0.0f;
        ASSERT_EQ (output[0][(size_t) i], expected) << i;
        ASSERT_EQ (output[1][(size_t) i], expected) << i;
    }
}

TEST (OutputStage, midiOnlyIsSilentWhileNotesAndTelemetryGoOn)
{
    EngineRig rig (48000.0, 2);
    rig.engine.settings.outputMode = OutputMode::midiOnly;
    auto kick = silence (6000);
    addKick (kick, 1000, 48000.0, 0.5f);
    const auto output = rig.run (std::vector<Signal> { kick, kick });

    for (const auto& channel : output)
        for (const float x : channel)
            ASSERT_EQ (x, 0.0f);
    // The note-on still goes out at 1000 + 768. Frame telemetry shows the input peak of 0.5, while
    // the output peak stays 0.
    EXPECT_EQ (rig.listener.noteOnTimes(), std::vector<int64_t> { 1768 });
    float largestInput = 0.0f;
    for (const auto& f : rig.listener.frames)
    {
        EXPECT_EQ (f.outputPeak, 0.0f);
        largestInput = std::max (largestInput, f.inputPeak);
    }
    EXPECT_EQ (largestInput, 0.5f);
}
