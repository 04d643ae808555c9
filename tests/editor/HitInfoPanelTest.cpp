/*
 * Drives HitInfoPanel with hand-made HitEvents and checks its triggered and rejected counters, the
 * flash level and how it fades per tick, and the outcome text line. It also writes PNG renders of
 * several states. The fixture supplies a processor and a 296 × 78 panel. Tests that need counters
 * or a flash from zero build a fresh panel on the same parameters.
 */
#include "RenderHarness.h"
#include "editor/HitInfoPanel.h"
#include "processor/TamberloProcessor.h"

#include <gtest/gtest.h>

using namespace tamberlo;

namespace
{
    // By default the velocity is 0, the level is -20 dB, and the match is -1. The text cases show
    // that a match of -1 adds no "match" part.
    HitEvent eventOf (HitOutcome outcome, int velocity = 0, float levelDb = -20.0f, float targetMatch = -1.0f)
    {
        HitEvent e;
        e.outcome = outcome;
        e.velocity = velocity;
        e.levelDb = levelDb;
        e.targetMatch = targetMatch;
        return e;
    }

    struct HitInfoPanelTest : ::testing::Test
    {
        TamberloProcessor processor;
        // Declared after the processor, so the parameters exist when the panel is built. Members
        // are initialised in declaration order.
        HitInfoPanel panel { processor.parameters };

        HitInfoPanelTest() { panel.setSize (296, 78); }
    };
}

TEST_F (HitInfoPanelTest, countsAndFlashesEachOutcome)
{
    struct Case { HitOutcome outcome; int triggered, rejected; float flash; };
    // Only triggered and learnedTarget count as triggered. Only the two rejections count as
    // rejected. Every outcome but the first three flashes at 0.6, including an out-of-range value
    // of 9. testNote flashes at full but counts nothing.
    const Case cases[] = {
        { HitOutcome::triggered,         1, 0, 1.0f },
        { HitOutcome::learnedTarget,     1, 0, 1.0f },
        { HitOutcome::testNote,          0, 0, 1.0f },
        { HitOutcome::rejectedMatch,     0, 1, 0.6f },
        { HitOutcome::rejectedSidechain, 0, 1, 0.6f },
        { HitOutcome::learnedBleed,      0, 0, 0.6f },
        { HitOutcome::rejectedRetrigger, 0, 0, 0.6f },
        { (HitOutcome) 9,                0, 0, 0.6f },
    };

    for (auto c : cases)
    {
        HitInfoPanel fresh (processor.parameters);
        fresh.showHit (eventOf (c.outcome, 90));
        EXPECT_EQ (fresh.getTriggeredCount(), c.triggered) << (int) c.outcome;
        EXPECT_EQ (fresh.getRejectedCount(), c.rejected) << (int) c.outcome;
        EXPECT_FLOAT_EQ (fresh.getFlash(), c.flash) << (int) c.outcome;
    }
}

TEST_F (HitInfoPanelTest, countersGrowUntilReset)
{
    // The test note adds to neither counter, so the totals are 2 triggered and 1 rejected.
    for (auto outcome : { HitOutcome::triggered, HitOutcome::triggered, HitOutcome::rejectedMatch, HitOutcome::testNote })
        panel.showHit (eventOf (outcome, 80));

    EXPECT_EQ (panel.getTriggeredCount(), 2);
    EXPECT_EQ (panel.getRejectedCount(), 1);

    panel.resetCounters();
    EXPECT_EQ (panel.getTriggeredCount(), 0);
    EXPECT_EQ (panel.getRejectedCount(), 0);
}

TEST_F (HitInfoPanelTest, flashFadesOver17TicksFromFullAndAbout10FromRejections)
{
    struct Case { HitOutcome outcome; int ticksStillVisible; int ticksGone; };
    // A full flash is still above zero after 16 ticks and gone by 17. A rejection's flash of 0.6
    // is still above zero after 9 and gone by 11.
    for (auto c : { Case { HitOutcome::triggered, 16, 17 }, Case { HitOutcome::rejectedMatch, 9, 11 } })
    {
        HitInfoPanel fresh (processor.parameters);
        fresh.showHit (eventOf (c.outcome, 100));

        for (int i = 0; i < c.ticksStillVisible; ++i)
            fresh.tick();
        EXPECT_GT (fresh.getFlash(), 0.0f) << (int) c.outcome;

        for (int i = c.ticksStillVisible; i < c.ticksGone; ++i)
            fresh.tick();
        // What is left must not show: the flash alpha is flash x 0.18 as a byte.
        EXPECT_LT (fresh.getFlash() * 0.18f * 255.0f, 0.5f) << (int) c.outcome;
        // One more tick after the flash is gone must never drive it below zero.
        fresh.tick();
        EXPECT_GE (fresh.getFlash(), 0.0f);
    }
}

TEST_F (HitInfoPanelTest, outcomeLineCarriesLevelAndMatchExceptForTestNotes)
{
    HitInfoPanel fresh (processor.parameters);
    EXPECT_EQ (fresh.getOutcomeText(), "WAITING FOR HITS");

    struct Case { HitEvent event; const char* text; };
    // The level has one decimal, so -12.34 shows as -12.3, and the match is rounded, so 87.6 shows
    // as 88. A match of -1 drops the match part. A test note shows its title only. An unknown
    // outcome leaves an empty title, so the line starts with the two spaces.
    const Case cases[] = {
        { eventOf (HitOutcome::triggered, 100, -12.34f, 87.6f), "TRIGGERED  -12.3 dB  match 88%" },
        { eventOf (HitOutcome::rejectedMatch, 0, -20.0f, 0.0f), "REJECTED: SOUND MATCH  -20.0 dB  match 0%" },
        { eventOf (HitOutcome::learnedBleed, 0, -8.0f, -1.0f),  "LEARNED AS BLEED  -8.0 dB" },
        { eventOf (HitOutcome::testNote, 100, -100.0f, -1.0f), "TEST NOTE" },
        { eventOf ((HitOutcome) 42, 0, -5.0f, -1.0f),          "  -5.0 dB" },
    };

    for (const auto& c : cases)
    {
        // One panel is reused, so each showHit must replace the previous text completely.
        fresh.showHit (c.event);
        EXPECT_EQ (fresh.getOutcomeText(), c.text);
    }
}

TEST_F (HitInfoPanelTest, rendersWaitingTriggeredTestNoteAndBleed)
{
    // These renders are written as PNGs and not compared with anything.
    test::writePng (test::renderComponent (panel), "HitInfoPanel-waiting");

    struct Case { const char* name; HitEvent event; };
    const Case cases[] = {
        { "HitInfoPanel-triggered-127", eventOf (HitOutcome::triggered, 127, -4.2f, 91.0f) },
        { "HitInfoPanel-triggered-64", eventOf (HitOutcome::triggered, 64, -18.0f, 74.0f) },
        { "HitInfoPanel-test-note", eventOf (HitOutcome::testNote, 100, -100.0f) },
        { "HitInfoPanel-learned-bleed", eventOf (HitOutcome::learnedBleed, 0, -22.5f, 35.0f) },
        { "HitInfoPanel-rejected-sidechain", eventOf (HitOutcome::rejectedSidechain, 0, -9.5f, 80.0f) },
    };

    for (const auto& c : cases)
    {
        panel.showHit (c.event);
        test::writePng (test::renderComponent (panel), c.name);
    }
    // The 2x render shows the last state shown, the rejected-sidechain hit.
    test::writePng (test::renderComponent (panel, 2.0f), "HitInfoPanel@2x");

    HitInfoPanel narrow (processor.parameters);
    // An 18 px wide panel shows the layout with almost no room.
    narrow.setSize (18, 78);
    narrow.showHit (eventOf (HitOutcome::triggered, 100));
    test::writePng (test::renderComponent (narrow), "HitInfoPanel-narrow");
}

// A hit that got through while the sidechain arrives late says why the sidechain did not reject it.
TEST_F (HitInfoPanelTest, aTriggeredHitCarriesTheLateSidechainNote)
{
    panel.showHit (eventOf (HitOutcome::triggered, 100, -12.0f), "SC late 16.0 ms");
    EXPECT_EQ (panel.getOutcomeText(), "TRIGGERED  -12.0 dB  SC late 16.0 ms");

    // The note appears only on triggered hits. It is dropped for a sidechain rejection, and a
    // later call without a note clears it.
    panel.showHit (eventOf (HitOutcome::rejectedSidechain, 0, -12.0f), "SC late 16.0 ms");
    EXPECT_FALSE (panel.getOutcomeText().contains ("late"));

    panel.showHit (eventOf (HitOutcome::triggered, 100, -12.0f));
    EXPECT_EQ (panel.getOutcomeText(), "TRIGGERED  -12.0 dB");
}
