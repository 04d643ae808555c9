/*
 * Tests the match display's frequency and level scales and renders it through its states into PNG
 * pictures. The display is built on a real processor's editor link, so learned sounds reach it
 * through the link's restore and sample rates through publishFormat, as they would in the editor.
 */
#include "RenderHarness.h"
#include "editor/MatchDisplay.h"
#include "editor/Palette.h"
#include "processor/TamberloProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamberlo;

namespace
{
    struct MatchDisplayTest : ::testing::Test
    {
        TamberloProcessor processor;
        EditorLink& link = processor.getEditorLink();
        MatchDisplay display { link };
        LearnedState learned;

        MatchDisplayTest() { display.setSize (296, 92); }

        /** Publishes a learned sound of this shape, as a restored state does. */
        void publish (SoundProfile& profile, int count, float (*shape) (int))
        {
            // Each band's sum is the shape times the count, so the profile's per-band mean is the
            // shape itself: kickShape gives 18 dB in band 0 whatever the count.
            for (int i = 0; i < numBands; ++i)
                profile.sum[(size_t) i] = shape (i) * (float) count;
            profile.count = count;
            // The whole member state is restored each time, so a later publish keeps what earlier
            // ones set; the full render still carries the bleed from the first publish.
            link.restore (learned);
        }
    };

    // Band 0 is 18 dB, falling 2.2 dB per band with a sine ripple of up to 6 dB.
    float kickShape (int band) { return 18.0f - 2.2f * (float) band + 6.0f * std::sin ((float) band * 0.7f); }
    // A straight ramp from -20 dB at band 0, rising 2 dB per band.
    float cymbalShape (int band) { return -20.0f + 2.0f * (float) band; }
}

TEST_F (MatchDisplayTest, frequencyAxisFollowsTheEnginesBandLayoutAtEachRate)
{
    auto positionsAt = [&] (double rate)
    {
        // Each call republishes the rate, so the positions returned come from that rate's layout
        // alone.
        link.publishFormat (rate, 64);
        return std::array<int, 4> { display.frequencyToX (100.0), display.frequencyToX (300.0),
                                    display.frequencyToX (1000.0), display.frequencyToX (5000.0) };
    };

    const auto plot = display.getPlotArea();
    const auto at48k = positionsAt (48000.0);
    EXPECT_EQ (positionsAt (44100.0), at48k) << "both rates top out at 16 kHz";
    EXPECT_EQ (display.frequencyToX (40.0), (int) plot.getX());
    EXPECT_EQ (display.frequencyToX (16000.0), (int) plot.getRight());

    const auto at22k = positionsAt (22050.0);
    for (size_t i = 0; i < at22k.size(); ++i)
        EXPECT_GT (at22k[i], at48k[i]) << "a lower top frequency spreads the bands";
    // At 22.05 kHz the right edge is expected at 0.45 of the rate, 9922.5 Hz; 0.45 of 44.1 or 48
    // kHz would lie above the 16 kHz both of those reach.
    EXPECT_EQ (display.frequencyToX (0.45 * 22050.0), (int) plot.getRight());

    // Zero is published after 22.05 kHz, so matching 48 kHz also requires that the display not
    // keep the last usable rate.
    const auto atZero = positionsAt (0.0);
    EXPECT_EQ (atZero, at48k) << "an unpublished rate draws like the initial 48 kHz";
}

TEST_F (MatchDisplayTest, bandValuesMapToAClampedPlusMinus30dBScale)
{
    const auto plot = display.getPlotArea();
    struct Case { float db; float y; };
    // Values of 45 and -80 dB check that the scale clamps to the plot's edges rather than drawing
    // outside it.
    const Case cases[] = { { 0.0f, plot.getCentreY() }, { 30.0f, plot.getY() }, { 45.0f, plot.getY() },
                           { -30.0f, plot.getBottom() }, { -80.0f, plot.getBottom() } };
    for (auto c : cases)
        EXPECT_FLOAT_EQ (display.bandValueToY (c.db), c.y) << c.db;
}

TEST_F (MatchDisplayTest, rendersInstructionTargetBleedAndLastHit)
{
    const auto empty = test::renderComponent (display);
    test::writePng (empty, "MatchDisplay-empty");

    publish (learned.bleed, 3, cymbalShape);
    const auto bleedOnly = test::renderComponent (display);
    test::writePng (bleedOnly, "MatchDisplay-bleed-only");

    publish (learned.target, 8, kickShape);
    HitEvent hit;
    for (int i = 0; i < numBands; ++i)
        hit.features[(size_t) i] = kickShape (i) + 5.0f * std::cos ((float) i);
    display.showHit (hit);
    const auto full = test::renderComponent (display);
    test::writePng (full, "MatchDisplay");
    test::writePng (test::renderComponent (display, 2.0f), "MatchDisplay@2x");

    // The first band's bar of a +18 dB target reaches above the middle of the plot.
    const auto plot = display.getPlotArea();
    const auto barX = (int) (plot.getX() + plot.getWidth() / 48.0f);
    const auto barY = (int) display.bandValueToY (10.0f);
    // The bleed alone is -20 dB in this band and stays below the centre, so only the target's bar
    // can add the 40 levels of green asked for at the 10 dB row.
    EXPECT_GT (test::pixelAt (full, barX, barY).getGreen(), test::pixelAt (bleedOnly, barX, barY).getGreen() + 40);

    // Republished after the full render, so the last picture shows the same learned sounds and hit
    // on the spread 22.05 kHz axis.
    link.publishFormat (22050.0, 64);
    test::writePng (test::renderComponent (display), "MatchDisplay-22k");
}
