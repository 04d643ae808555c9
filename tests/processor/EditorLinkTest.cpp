/*
 * Runs the editor-facing tests through EditorLink, the processor's interface for an open editor.
 * The link pushes and pops frames and hits on two bounded queues. It takes requests that the next
 * processed block applies, publishes the target, bleed and learned range, and runs autoFit on that
 * range. In each test, requests are made first, then processSilence runs a block, then the link's
 * getters read the outcome. A last test checks how the queues behave once full, drained and
 * wrapped.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

using namespace tamberlo;
using namespace tamberlo::test;

TEST (TelemetryQueues, fillUpWithoutAReaderDropTheNewestAndGiveTheOldestFirst)
{
    TamberloProcessor p;
    auto& link = p.getEditorLink();
    for (int i = 0; i < 20000; ++i)
    {
        DisplayFrame frame;
        frame.frameIndex = i;
        link.pushFrame (frame);
    }
    // A full queue holds one fewer than displayQueueSize. The remaining frames of the 20000 were
    // dropped, since frame 0 is still the first out.
    EXPECT_EQ (link.getNumFramesReady(), EditorLink::displayQueueSize - 1);

    DisplayFrame frame;
    ASSERT_TRUE (link.popFrame (frame));
    EXPECT_EQ (frame.frameIndex, 0);
    // discardFrames empties the display queue without popping each frame.
    link.discardFrames();
    EXPECT_FALSE (link.popFrame (frame));

    // Drained, the queue takes the next frame again, past the point where its ring wrapped.
    frame.frameIndex = 30000;
    link.pushFrame (frame);
    ASSERT_TRUE (link.popFrame (frame));
    EXPECT_EQ (frame.frameIndex, 30000);

    for (int i = 0; i < 600; ++i)
    {
        HitEvent event;
        event.time = i;
        link.pushHit (event);
    }
    // The hit queue also stops at hitQueueSize - 1. The loop shows hits come out in push order, 0
    // upward, with the later ones dropped.
    EXPECT_EQ (link.getNumHitsReady(), EditorLink::hitQueueSize - 1);
    for (int expected = 0; expected < EditorLink::hitQueueSize - 1; ++expected)
    {
        HitEvent event;
        ASSERT_TRUE (link.popHit (event));
        ASSERT_EQ (event.time, expected);
    }
    HitEvent none;
    EXPECT_FALSE (link.popHit (none));
}

TEST (EditorRequests, clearTargetResetsThePublishedRangeInTheSameBlock)
{
    TamberloProcessor p;
    p.prepareToPlay (48000.0, 512);
    auto& link = p.getEditorLink();
    setLearnedState (p, uniformProfile (2.0f, 3), {}, -20.0f, -18.0f);
    processSilence (p);
    // These assertions check that one block has published the learned target and range before the
    // clear is requested.
    ASSERT_EQ (link.getTarget().count.load(), 3);
    ASSERT_FLOAT_EQ (link.getLearnedMin(), -20.0f);

    link.requestClearTarget();
    processSilence (p);
    EXPECT_EQ (link.getTarget().count.load(), 0);
    EXPECT_EQ (link.getTarget().mean[5].load(), 0.0f);
    // 100 and -100 mark an empty range, with the minimum above the maximum, so autoFit below
    // returns false.
    EXPECT_EQ (link.getLearnedMin(), 100.0f);
    EXPECT_EQ (link.getLearnedMax(), -100.0f);
    EXPECT_FALSE (link.autoFit());

    // Taken once: what is learned after the clear stays.
    setLearnedState (p, uniformProfile (2.0f, 1), {}, -20.0f, -18.0f);
    processSilence (p);
    EXPECT_EQ (link.getTarget().count.load(), 1);
}

TEST (EditorRequests, learnModeChangesResetTheRangeOnlyWhenEnteringTargetLearning)
{
    struct Case { LearnMode from, to; bool rangeKept; };
    // The range falls back to the empty marker only when the new mode is target. Moving to off or
    // bleed keeps the -30 dB minimum.
    const Case cases[] { { LearnMode::bleed, LearnMode::target, false }, { LearnMode::target, LearnMode::off, true },
                         { LearnMode::off, LearnMode::bleed, true }, { LearnMode::off, LearnMode::target, false } };

    for (const auto c : cases)
    {
        TamberloProcessor p;
        p.prepareToPlay (48000.0, 512);
        p.getEditorLink().requestLearnMode (c.from);
        processSilence (p);
        // The range is written into the engine after the first block. Only the second block's mode
        // change then decides whether it is reset.
        p.engine.learnedMin = -30.0f;
        p.engine.learnedMax = -10.0f;

        p.getEditorLink().requestLearnMode (c.to);
        processSilence (p);
        EXPECT_EQ (p.engine.learnMode, c.to);
        EXPECT_EQ (p.getEditorLink().getLearnedMin(), c.rangeKept ? -30.0f : 100.0f)
            << (int) c.from << " -> " << (int) c.to;
    }
}

TEST (EditorRequests, clearBleedKeepsTheTargetAndTheRange)
{
    TamberloProcessor p;
    p.prepareToPlay (48000.0, 512);
    setLearnedState (p, uniformProfile (1.0f, 2), uniformProfile (-1.0f, 4), -12.0f, -6.0f);
    auto& link = p.getEditorLink();
    link.requestClearBleed();
    processSilence (p);

    // Clearing bleed empties only the bleed profile. The target count, its mean and the learned
    // minimum are unchanged.
    EXPECT_EQ (link.getBleed().count.load(), 0);
    EXPECT_EQ (link.getTarget().count.load(), 2);
    EXPECT_FLOAT_EQ (link.getTarget().mean[0].load(), 1.0f);
    EXPECT_FLOAT_EQ (link.getLearnedMin(), -12.0f);
}

TEST (AutoFit, setsThresholdAndInputRangeFromTheLearnedRange)
{
    struct Case { float min, max, threshold, inLow, inHigh; };
    // Threshold and inLow are expected 6 dB and 1 dB under the learned minimum. The third case
    // clamps them to the -60 dB floor, and the fourth snaps -30.04 to -30.0.
    const Case cases[] {
        { -20, -18, -26, -21, -17 },
        { -3, -1, -9, -4, 0 },
        { -70, -65, -60, -60, -60 },
        { -24.04f, -10.0f, -30.0f, -25.0f, -10.0f }, // snapped to the 0.1 dB step
    };

    for (const auto c : cases)
    {
        TamberloProcessor p;
        LearnedState learned;
        learned.learnedMin = c.min;
        learned.learnedMax = c.max;
        // restore publishes a learned state holding only a minimum and maximum, which is all
        // autoFit reads here.
        p.getEditorLink().restore (learned);
        ASSERT_TRUE (p.getEditorLink().autoFit());
        EXPECT_NEAR (parameterValue (p, "threshold"), c.threshold, 1e-4) << c.min;
        EXPECT_NEAR (parameterValue (p, "inLow"), c.inLow, 1e-4) << c.min;
        EXPECT_NEAR (parameterValue (p, "inHigh"), c.inHigh, 1e-4) << c.min;
    }

    TamberloProcessor nothingLearned;
    // On a fresh link autoFit returns false and leaves threshold at -30 and inLow at -40.
    EXPECT_FALSE (nothingLearned.getEditorLink().autoFit());
    EXPECT_EQ (parameterValue (nothingLearned, "threshold"), -30.0f);
    EXPECT_EQ (parameterValue (nothingLearned, "inLow"), -40.0f);
}

TEST (EditorRequests, twoTestNoteRequestsBeforeOneBlockGiveOneNoteAtItsStart)
{
    TamberloProcessor p;
    p.prepareToPlay (48000.0, 512);
    // Two requests before a block give one note-on at sample 0.
    p.getEditorLink().requestTestNote (100);
    p.getEditorLink().requestTestNote (100);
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
    // The note-off is due at 2400 samples, inside the fifth later block (2048 to 2559), so five
    // blocks hold exactly that one event.
    for (int block = 0; block < 5; ++block) // its note-off comes 50 ms (2400 samples) later
        laterEvents += processSilence (p).getNumEvents();
    EXPECT_EQ (laterEvents, 1);

    // The test note leaves one hit tagged testNote, and then the queue is empty.
    HitEvent event;
    ASSERT_TRUE (p.getEditorLink().popHit (event));
    EXPECT_EQ (event.outcome, HitOutcome::testNote);
    EXPECT_FALSE (p.getEditorLink().popHit (event));
}
