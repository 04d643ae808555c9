/*
 * Tests the display frames the engine sends its listener. One frame arrives every 64 samples at 48
 * kHz and every 128 at 96 kHz, numbered from zero, with the numbering restarted by reset(). The
 * input-side fields are delayed by twelve frames. Further checks cover the gate and compressor
 * readings and the text for each hit outcome. EngineRig from the harness owns an engine and a
 * recording listener, and runBlock feeds the slice given by a start and a length.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <string>

using namespace tamberlo;
using namespace tamberlo::test;

TEST (Telemetry, framesComeEverySamplesPerFrameAndTheirInputFieldsLagTwelveFrames)
{
    EngineRig rig (48000.0, 2);
    Signal loud (4000, 0.0f);
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = (float) (i / 64 + 1) / 100.0f; // every frame a different level
    std::vector<Signal> input { loud, silence (4000) };

    std::vector<Signal> out = input;
    // Sixty-three samples make no frame, and one more completes the first, so frames are cut by
    // sample count, not by call boundaries.
    rig.runBlock (input, out, 0, 63, nullptr);
    EXPECT_TRUE (rig.listener.frames.empty());
    rig.runBlock (input, out, 63, 1, nullptr);
    ASSERT_EQ (rig.listener.frames.size(), 1u);
    rig.runBlock (input, out, 64, 3936, nullptr);

    const auto& frames = rig.listener.frames;
    ASSERT_EQ (frames.size(), 4000u / 64);
    for (size_t f = 0; f < frames.size(); ++f)
    {
        EXPECT_EQ (frames[f].frameIndex, (int64_t) f);
        // The first twelve frames report input from before the start, hence zeros. Frame 12
        // carries frame 0's level, (12 − 12 + 1) / 100 = 0.01.
        if (f < 12)
        {
            EXPECT_EQ (frames[f].inputPeak, 0.0f) << f;
            EXPECT_EQ (frames[f].detectionPeak, 0.0f) << f;
            EXPECT_EQ (frames[f].thresholdDb, 0.0f) << f;
        }
        else
        {
            EXPECT_FLOAT_EQ (frames[f].inputPeak, (float) (f - 12 + 1) / 100.0f) << f;
            // thresholdDb is delayed like the input fields: it reads 0 for twelve frames, then
            // −30.
            EXPECT_EQ (frames[f].thresholdDb, -30.0f) << f;
            EXPECT_GT (frames[f].detectionPeak, 0.0f) << f;
        }
        EXPECT_EQ (frames[f].gateGainMean, 1.0f);     // the gate is off
        EXPECT_EQ (frames[f].gainReductionPeakDb, 0.0f);
    }
    // The output is the input delayed by 12 frames, so its peak lines up with the delayed input fields.
    EXPECT_FLOAT_EQ (frames[20].outputPeak, frames[20].inputPeak);
}

TEST (Telemetry, atNinetySixKilohertzFramesAreTwiceAsLong)
{
    EngineRig rig (96000.0);
    // At 96 kHz, 1280 samples make ten frames of 128.
    rig.run (silence (1280));
    ASSERT_EQ (rig.listener.frames.size(), 10u);
}

TEST (Telemetry, aClosedGateReportsZeroMeanGainAndACompressorItsPeakReduction)
{
    EngineRig rig;
    rig.engine.settings.gateEnable = true;
    rig.engine.settings.compEnable = true;
    rig.engine.reset();
    rig.run (Signal (4800, 0.01f)); // -40 dB: no hit, under the compressor threshold
    EXPECT_TRUE (rig.listener.events.empty());

    for (const auto& f : rig.listener.frames)
    {
        // A mean gain of zero in every frame shows the gate stayed shut for the whole run.
        EXPECT_EQ (f.gateGainMean, 0.0f);
        EXPECT_EQ (f.gainReductionPeakDb, 0.0f);
    }

    EngineRig loud;
    loud.engine.settings.compEnable = true;
    loud.run (Signal (48000, 0.5f));
    // The last frame comes after a second at a steady level. The expected value is 0.75 × (−6.02 +
    // 18), about 8.99 dB.
    EXPECT_NEAR (loud.listener.frames.back().gainReductionPeakDb, 0.75f * (levelToDb (0.5f) + 18.0f), 1e-3);
}

TEST (Telemetry, aResetRestartsTheFrameCount)
{
    EngineRig rig;
    rig.run (silence (640));
    rig.engine.reset();
    rig.run (silence (64));
    // Ten frames, then a reset, then one more frame: its index of 0 shows that reset() restarts
    // the numbering.
    EXPECT_EQ (rig.listener.frames.back().frameIndex, 0);
}

TEST (Telemetry, everyOutcomeHasItsText)
{
    const std::vector<std::string> texts { "TRIGGERED", "LEARNED AS TARGET", "LEARNED AS BLEED", "REJECTED: SOUND MATCH",
                                           "REJECTED: SIDECHAIN BLEED", "REJECTED: RETRIGGER", "TEST NOTE" };
    // Outcomes 0 to 6 map in order onto these texts, and values outside that range, such as 7 and
    // 255, give an empty string.
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ (hitOutcomeText ((HitOutcome) i), texts[i]);
    EXPECT_EQ (std::string (hitOutcomeText ((HitOutcome) 7)), "");
    EXPECT_EQ (std::string (hitOutcomeText ((HitOutcome) 255)), "");
}
