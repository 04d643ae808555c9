/*
 * Checks VelocityCurveDisplay, which draws the level-to-velocity mapping set by the processor's
 * parameters and marks the latest hit. The fixture owns a processor and a 121 x 184 display bound
 * to its parameter tree; set writes a parameter in its own units, converting it to the normalised
 * value the host sees.
 */
#include "RenderHarness.h"
#include "editor/VelocityCurveDisplay.h"
#include "processor/TamberloProcessor.h"

#include <gtest/gtest.h>

using namespace tamberlo;

namespace
{
    struct VelocityCurveDisplayTest : ::testing::Test
    {
        TamberloProcessor processor;
        VelocityCurveDisplay display { processor.parameters };

        VelocityCurveDisplayTest() { display.setSize (121, 184); }

        void set (const char* id, float value)
        {
            auto* p = processor.parameters.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (value));
        }
    };
}

TEST_F (VelocityCurveDisplayTest, curveFollowsTheVelocityMapping)
{
    struct Case { float inLow, inHigh, velMin, velMax, velCurve, levelDb, velocity; };
    // With an input range of −40..−6 dB, −23 dB is halfway, 0.5: straight gives 1 + 126 × 0.5 =
    // 64, curve 50 gives 1 + 126 × √0.5 ≈ 90.1, and curve −50 gives 1 + 126 × 0.25 = 32.5.
    const Case cases[] = {
        { -40, -6, 1, 127, 0, -40, 1 },        // straight line between the range ends
        { -40, -6, 1, 127, 0, -23, 64 },
        { -40, -6, 1, 127, 0, -6, 127 },
        { -40, -6, 1, 127, 0, -55, 1 },        // flat outside the range
        { -40, -6, 1, 127, 0, -2, 127 },
        { -40, -6, 1, 127, 50, -23, 90.1f },   // curve 50 takes the square root of the normalised level
        { -40, -6, 1, 127, -50, -23, 32.5f },  // curve -50 squares it
        { -20, -20, 10, 100, 0, -20.5f, 10 },  // no range: a step at the upper end
        { -20, -20, 10, 100, 0, -20, 100 },
        { -40, -6, 120, 20, 0, -40, 20 },      // min above max still rises from the smaller value
        { -40, -6, 120, 20, 0, -6, 120 },
    };

    // Every case sets all five parameters, so no case depends on the one before.
    for (auto c : cases)
    {
        set ("inLow", c.inLow);
        set ("inHigh", c.inHigh);
        set ("velMin", c.velMin);
        set ("velMax", c.velMax);
        set ("velCurve", c.velCurve);
        EXPECT_NEAR (display.curveVelocity (c.levelDb), c.velocity, 0.1f)
            << c.inLow << ".." << c.inHigh << " curve " << c.velCurve << " at " << c.levelDb;
    }
}

TEST_F (VelocityCurveDisplayTest, markerFadesOutAt120Ticks)
{
    EXPECT_EQ (display.getMarkerAlpha(), 0) << "no hit yet";

    display.showHit (-20.0f, 90);
    EXPECT_EQ (display.getMarkerAlpha(), 255);

    for (int i = 0; i < 119; ++i)
        display.tick();
    EXPECT_GT (display.getMarkerAlpha(), 0) << "still faintly visible at age 119";

    display.tick();
    EXPECT_EQ (display.getMarkerAlpha(), 0);

    display.showHit (-20.0f, 0);
    EXPECT_EQ (display.getMarkerAlpha(), 0) << "a hit without a note never shows a marker";
}

TEST_F (VelocityCurveDisplayTest, rendersCurveRangeThresholdAndMarker)
{
    set ("velCurve", 40.0f);
    // Thirty ticks leave the marker part-faded; the two renders are written for viewing and
    // nothing in them is checked.
    display.showHit (-14.0f, 104);
    for (int i = 0; i < 30; ++i)
        display.tick();

    test::writePng (test::renderComponent (display), "VelocityCurveDisplay");
    test::writePng (test::renderComponent (display, 2.0f), "VelocityCurveDisplay@2x");
}
