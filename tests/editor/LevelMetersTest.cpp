/*
 * Checks the level meters' timing and drawing, with each setLevels call standing for one display
 * tick that takes linear input and output peaks and a gain reduction in dB. Bars rise at once and
 * fall by a fixed step per tick. Holds stay put for a run of lower ticks and then drop. The render
 * test samples pixels and writes images for inspection.
 */
#include "RenderHarness.h"
#include "editor/LevelMeters.h"

#include <gtest/gtest.h>

using namespace tamberlo;

TEST (LevelMeters, barsFallToTheBottomIn50SilentTicksAndRiseAtOnce)
{
    LevelMeters meters; // starts at 0 dB
    // From the 0 dB start, one tick lowers the input bar by 1.2 dB, while the 12 dB of gain
    // reduction is taken at once.
    meters.setLevels (0.0f, 0.0f, 12.0f);
    EXPECT_FLOAT_EQ (meters.getInputLevelDb(), -1.2f);
    EXPECT_FLOAT_EQ (meters.getGainReductionDb(), 12.0f);

    for (int tick = 2; tick <= 11; ++tick)
        meters.setLevels (0.0f, 0.0f, 0.0f);
    EXPECT_NEAR (meters.getGainReductionDb(), 6.0f, 1e-4f) << "gain reduction falls 0.6 dB per tick";

    for (int tick = 12; tick <= 49; ++tick)
        meters.setLevels (0.0f, 0.0f, 0.0f);
    EXPECT_GT (meters.getInputLevelDb(), -60.0f);

    // On tick 50 the input bar reaches -60 dB. Gain reduction, at 12 - 49 * 0.6 below zero, ends
    // at exactly 0 rather than going negative.
    meters.setLevels (0.0f, 0.0f, 0.0f);
    EXPECT_NEAR (meters.getInputLevelDb(), -60.0f, 1e-3f);
    EXPECT_NEAR (meters.getOutputLevelDb(), -60.0f, 1e-3f);
    EXPECT_EQ (meters.getGainReductionDb(), 0.0f);

    meters.setLevels (0.5f, 1.0f, 3.0f);
    EXPECT_NEAR (meters.getInputLevelDb(), -6.02f, 0.01f);
    EXPECT_FLOAT_EQ (meters.getOutputLevelDb(), 0.0f);
    EXPECT_FLOAT_EQ (meters.getGainReductionDb(), 3.0f);
}

TEST (LevelMeters, peakHoldDropsAfter61TicksBelowIt)
{
    LevelMeters meters;
    meters.setLevels (1.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ (meters.getInputHoldDb(), 0.0f);

    for (int tick = 1; tick <= 60; ++tick)
        meters.setLevels (0.1f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (meters.getInputHoldDb(), 0.0f);
    EXPECT_FLOAT_EQ (meters.getOutputHoldDb(), 0.0f);

    // On the 61st lower tick the input hold drops to the current 20 * log10 (0.1) = -20 dB, and
    // the output hold drops to the -100 dB that a zero peak gives.
    meters.setLevels (0.1f, 0.0f, 0.0f);
    EXPECT_NEAR (meters.getInputHoldDb(), -20.0f, 1e-4f);
    EXPECT_FLOAT_EQ (meters.getOutputHoldDb(), -100.0f);

    meters.setLevels (0.5f, 0.0f, 0.0f);
    EXPECT_NEAR (meters.getInputHoldDb(), -6.02f, 0.01f) << "a louder peak takes the hold at once";
}

TEST (LevelMeters, rendersLevelsHoldsAndGainReduction)
{
    LevelMeters meters;
    meters.setSize (60, 310);
    meters.setLevels (1.0f, 1.0f, 0.0f);
    for (int tick = 0; tick < 20; ++tick)
        meters.setLevels (0.3f, 0.12f, 12.0f);

    const auto image = test::renderComponent (meters);
    test::writePng (image, "LevelMeters");
    test::writePng (test::renderComponent (meters, 2.0f), "LevelMeters@2x");

    // 12 dB of gain reduction lights the upper half of the GR column and leaves the lower half dark.
    const int grX = 2 + 2 * (56 - 4) / 3 + 4 + 5;
    // In integer arithmetic grX is 2 + 34 + 4 + 5 = 45 px. Of the 310 px height, y 60 lies in the
    // upper half and y 250 in the lower half.
    EXPECT_GT (test::pixelAt (image, grX, 60).getRed(), 200);
    EXPECT_LT (test::pixelAt (image, grX, 250).getRed(), 100);

    LevelMeters tiny;
    tiny.setSize (7, 30);
    // This image is only written out, so it checks just that a component far too small for its
    // bars paints without failing.
    test::writePng (test::renderComponent (tiny), "LevelMeters-tiny");
}
