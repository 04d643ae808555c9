/*
 * Tests the processor's editor-facing state by touching its members directly. Frames and hits sent
 * through its listener land in two fifos. Request flags or fields are set before a block and taken
 * by the next processSilence. The published atomics show what that block did. autoFit turns the
 * published learned range into parameter values. Each test builds a fresh processor and uses the
 * shared test helpers for learned state, silence and parameter reads.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace tamberlo;
using namespace tamberlo::test;

TEST (TelemetryQueues, fillUpWithoutAReaderAndThenGiveTheOldestFirst)
{
    TamberloProcessor p;
    for (int i = 0; i < 20000; ++i)
    {
        DisplayFrame frame;
        frame.frameIndex = i;
        p.listener.onDisplayFrame (frame);
    }
    // Of 20000 frames only 16383 are ready, and the oldest is still frame 0. Frames pushed while
    // the queue was full were dropped, not written over older ones.
    EXPECT_EQ (p.displayFifo.getNumReady(), 16383);

    // read (1) returns a scope that indexes into displayFrames. A blockSize1 of 1 shows the single
    // frame came from one contiguous slot.
    const auto first = p.displayFifo.read (1);
    ASSERT_EQ (first.blockSize1, 1);
    EXPECT_EQ (p.displayFrames[(size_t) first.startIndex1].frameIndex, 0);

    for (int i = 0; i < 600; ++i)
    {
        HitEvent event;
        event.time = i;
        p.listener.onHitEvent (event);
    }
    // The hit queue stops at 511 of the 600 pushed events.
    EXPECT_EQ (p.hitFifo.getNumReady(), 511);
}

TEST (EditorRequests, clearTargetResetsThePublishedRangeInTheSameBlock)
{
    TamberloProcessor p;
    p.prepareToPlay (48000.0, 512);
    setLearnedState (p, uniformProfile (2.0f, 3), {}, -20.0f, -18.0f);
    processSilence (p);
    // These assertions check that one block has published the learned state before the clear is
    // requested.
    ASSERT_EQ (p.publishedTarget.count.load(), 3);
    ASSERT_FLOAT_EQ (p.publishedLearnedMin.load(), -20.0f);

    // The flag is set before the block, and that block both clears the target and republishes.
    p.clearTargetRequested = true;
    processSilence (p);
    EXPECT_EQ (p.publishedTarget.count.load(), 0);
    EXPECT_EQ (p.publishedTarget.mean[5].load(), 0.0f);
    // 100 and -100 mark an empty range, with the minimum above the maximum. autoFit then has
    // nothing to fit and returns false.
    EXPECT_EQ (p.publishedLearnedMin.load(), 100.0f);
    EXPECT_EQ (p.publishedLearnedMax.load(), -100.0f);
    EXPECT_FALSE (p.autoFit());
    // The block resets the flag, so the clear is taken once.
    EXPECT_FALSE (p.clearTargetRequested.load());
}

TEST (EditorRequests, learnModeChangesResetTheRangeOnlyWhenEnteringTargetLearning)
{
    struct Case { int from, to; bool rangeKept; };
    // The range falls back to the empty 100 marker only where the new mode is 1. Changes into 0 or
    // 2 keep the -30 written below.
    const Case cases[] { { 2, 1, false }, { 1, 0, true }, { 0, 2, true }, { 0, 1, false } };

    for (const auto c : cases)
    {
        TamberloProcessor p;
        p.prepareToPlay (48000.0, 512);
        p.requestedLearnMode = c.from;
        processSilence (p);
        // The range is written straight into the engine after the first block. This way only the
        // second block's mode change decides whether it survives.
        p.engine.learnedMin = -30.0f;
        p.engine.learnedMax = -10.0f;

        p.requestedLearnMode = c.to;
        processSilence (p);
        EXPECT_EQ ((int) p.engine.learnMode, c.to);
        EXPECT_EQ (p.publishedLearnedMin.load(), c.rangeKept ? -30.0f : 100.0f) << c.from << " -> " << c.to;
    }
}

TEST (EditorRequests, clearBleedKeepsTheTargetAndTheRange)
{
    TamberloProcessor p;
    p.prepareToPlay (48000.0, 512);
    setLearnedState (p, uniformProfile (1.0f, 2), uniformProfile (-1.0f, 4), -12.0f, -6.0f);
    p.clearBleedRequested = true;
    processSilence (p);

    // Clearing the bleed profile empties only the bleed count. The target's count, its mean and
    // the learned minimum stay as they were.
    EXPECT_EQ (p.publishedBleed.count.load(), 0);
    EXPECT_EQ (p.publishedTarget.count.load(), 2);
    EXPECT_FLOAT_EQ (p.publishedTarget.mean[0].load(), 1.0f);
    EXPECT_FLOAT_EQ (p.publishedLearnedMin.load(), -12.0f);
}

TEST (AutoFit, setsThresholdAndInputRangeFromTheLearnedRange)
{
    struct Case { float min, max, threshold, inLow, inHigh; };
    // Threshold and inLow are expected 6 dB and 1 dB under the learned minimum, clamped at the -60
    // dB floor in the third case. In the fourth case -30.04 snaps to -30.0 and -25.04 to -25.0.
    const Case cases[] {
        { -20, -18, -26, -21, -17 },
        { -3, -1, -9, -4, 0 },
        { -70, -65, -60, -60, -60 },
        { -24.04f, -10.0f, -30.0f, -25.0f, -10.0f }, // snapped to the 0.1 dB step
    };

    for (const auto c : cases)
    {
        TamberloProcessor p;
        p.publishedLearnedMin = c.min;
        p.publishedLearnedMax = c.max;
        ASSERT_TRUE (p.autoFit());
        EXPECT_NEAR (parameterValue (p, "threshold"), c.threshold, 1e-4) << c.min;
        EXPECT_NEAR (parameterValue (p, "inLow"), c.inLow, 1e-4) << c.min;
        EXPECT_NEAR (parameterValue (p, "inHigh"), c.inHigh, 1e-4) << c.min;
    }

    // With no learned range, autoFit refuses and the parameters keep their layout defaults of -30
    // dB and -40 dB.
    TamberloProcessor nothingLearned;
    EXPECT_FALSE (nothingLearned.autoFit());
    EXPECT_EQ (parameterValue (nothingLearned, "threshold"), -30.0f);
    EXPECT_EQ (parameterValue (nothingLearned, "inLow"), -40.0f);
}

TEST (EditorRequests, twoTestNoteRequestsBeforeOneBlockGiveOneNoteAtItsStart)
{
    TamberloProcessor p;
    p.prepareToPlay (48000.0, 512);
    // Two requests before one block collapse into a single note-on at sample 0 of that block.
    p.testNoteRequest = 100;
    p.testNoteRequest = 100;
    const auto midi = processSilence (p);

    int noteOns = 0;
    for (const auto event : midi)
        if (event.getMessage().isNoteOn())
        {
            ++noteOns;
            EXPECT_EQ (event.samplePosition, 0);
            EXPECT_EQ (event.getMessage().getVelocity(), 100);
        }
    EXPECT_EQ (noteOns, 1);
    int laterEvents = 0;
    // At 48 kHz, 50 ms is 2400 samples. That lands in the fifth 512-sample block (2048 to 2559),
    // so these five blocks hold exactly the one note-off.
    for (int block = 0; block < 5; ++block) // its note-off comes 50 ms (2400 samples) later
        laterEvents += processSilence (p).getNumEvents();
    EXPECT_EQ (laterEvents, 1);

    // A test note also leaves exactly one hit, tagged testNote, in the hit queue.
    ASSERT_EQ (p.hitFifo.getNumReady(), 1);
    const auto scope = p.hitFifo.read (1);
    EXPECT_EQ (p.hitEvents[(size_t) scope.startIndex1].outcome, HitOutcome::testNote);
}
