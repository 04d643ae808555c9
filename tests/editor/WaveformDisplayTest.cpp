/*
 * Checks WaveformDisplay, the scrolling picture of detection frames, hits, the draggable threshold
 * line and the gate lane. The fixture owns a processor and an 868 x 318 display reading from it,
 * with helpers to read and write the threshold in dB. Tests feed frames and hits through addFrame
 * and addHit, drive the mouse handlers directly, and render the component to inspect pixels or to
 * write PNGs. The last test compares a display fed tick by tick, and rendered after every tick,
 * with one fed everything at once.
 */
#include "RenderHarness.h"
#include "editor/Palette.h"
#include "editor/WaveformDisplay.h"
#include "processor/TamberloProcessor.h"
#include "support/DisplayStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tamberlo;
using test::frameAt;

namespace
{
    // Builds a hit at a sample time; the tests place it at frame n as n * 64, with 64 samples per
    // frame.
    HitEvent hitAt (int64_t time, HitOutcome outcome = HitOutcome::triggered, int velocity = 100)
    {
        HitEvent e;
        e.time = time;
        e.outcome = outcome;
        e.velocity = velocity;
        return e;
    }

    /** Records what the host would see of the threshold parameter: gestures and values, in order. */
    struct GestureLog : juce::AudioProcessorParameter::Listener
    {
        // One entry per callback, in arrival order, so a test can compare the whole sequence at
        // once.
        std::vector<juce::String> entries;
        void parameterValueChanged (int, float) override { entries.push_back ("value"); }
        void parameterGestureChanged (int, bool starting) override { entries.push_back (starting ? "begin" : "end"); }
    };

    struct WaveformDisplayTest : ::testing::Test
    {
        TamberloProcessor processor;
        WaveformDisplay display { processor };
        juce::RangedAudioParameter& threshold = *processor.parameters.getParameter ("threshold");

        WaveformDisplayTest() { display.setSize (868, 318); }

        // Reads the raw value in dB, not the normalised one the host sees.
        float thresholdDb() const { return processor.parameters.getRawParameterValue ("threshold")->load(); }
        void setThresholdDb (float db) { threshold.setValueNotifyingHost (threshold.convertTo0to1 (db)); }

        juce::Image render() { return test::renderComponent (display); }
    };

}

TEST_F (WaveformDisplayTest, aFrozenDisplayStoresNothingAndClearsNothing)
{
    // Frame 50 and a hit at its first sample go in before freezing; everything added after that
    // must be ignored.
    display.addFrame (frameAt (50));
    display.addHit (hitAt (50 * 64));
    display.frozen = true;

    display.addFrame (frameAt (51));
    display.addFrame (frameAt (2)); // an engine restart while frozen must not wipe the picture
    display.addHit (hitAt (51 * 64));

    const auto& history = display.getHistory();
    EXPECT_EQ (history.getLastFrameIndex(), 50);
    EXPECT_NE (history.findFrame (50), nullptr);
    EXPECT_EQ (history.findFrame (51), nullptr);
    EXPECT_EQ (history.getHits().size(), 1u);
}

TEST_F (WaveformDisplayTest, thresholdLineHitTest)
{
    setThresholdDb (-30.0f);
    const auto plot = display.getPlotArea();
    const auto lineY = display.dbToY (-30.0f);

    struct Case { juce::Point<float> position; bool over; };
    // The line catches the mouse within a band around it: 6.5 px below still counts and 7 px above
    // does not; across, the plot's left edge is inside and its right edge outside.
    const Case cases[] = {
        { { plot.getCentreX(), lineY }, true },
        { { plot.getCentreX(), lineY + 6.5f }, true },
        { { plot.getCentreX(), lineY - 7.0f }, false },
        { { plot.getX(), lineY }, true },
        { { plot.getX() - 1.0f, lineY }, false },      // over the dB labels
        { { plot.getRight(), lineY }, false },
    };

    for (auto c : cases)
        EXPECT_EQ (display.isOverThresholdLine (c.position), c.over) << c.position.toString();
}

TEST_F (WaveformDisplayTest, draggingTheLineSetsTheThresholdInsideOneGesture)
{
    setThresholdDb (-30.0f);
    GestureLog log;
    // A listener on the parameter itself records gestures as well as value changes.
    threshold.addListener (&log);

    const auto plot = display.getPlotArea();
    display.mouseDown (test::mouseEventAt (display, { plot.getCentreX(), display.dbToY (-30.0f) }));
    display.mouseDrag (test::mouseEventAt (display, { plot.getCentreX(), display.dbToY (-12.0f) }));
    EXPECT_NEAR (thresholdDb(), -12.0f, 0.06f);
    display.mouseDrag (test::mouseEventAt (display, { plot.getCentreX(), plot.getY() - 40.0f }));
    EXPECT_EQ (thresholdDb(), 0.0f) << "above the plot is 0 dB";
    display.mouseDrag (test::mouseEventAt (display, { plot.getCentreX(), plot.getBottom() + 40.0f }));
    EXPECT_EQ (thresholdDb(), -60.0f) << "below the plot is -60 dB";
    display.mouseUp (test::mouseEventAt (display, { plot.getCentreX(), plot.getBottom() + 40.0f }));

    threshold.removeListener (&log);
    // One begin and one end around the three drags, with one value change per drag.
    const std::vector<juce::String> expected { "begin", "value", "value", "value", "end" };
    EXPECT_EQ (log.entries, expected);
}

TEST_F (WaveformDisplayTest, aPressAwayFromTheLineStartsNoGesture)
{
    setThresholdDb (-30.0f);
    GestureLog log;
    threshold.addListener (&log);

    const auto plot = display.getPlotArea();
    // A press 20 dB below the line misses it, so the drag that follows must leave the threshold
    // alone.
    display.mouseDown (test::mouseEventAt (display, { plot.getCentreX(), display.dbToY (-50.0f) }));
    display.mouseDrag (test::mouseEventAt (display, { plot.getCentreX(), display.dbToY (-10.0f) }));
    display.mouseUp (test::mouseEventAt (display, { plot.getCentreX(), display.dbToY (-10.0f) }));

    threshold.removeListener (&log);
    EXPECT_TRUE (log.entries.empty());
    EXPECT_EQ (thresholdDb(), -30.0f);
}

TEST_F (WaveformDisplayTest, aDisplayWithoutPlotHeightNeverSetsAnInvalidThreshold)
{
    display.setSize (868, 50); // 22 px legend + 36 px lane leave no plot
    ASSERT_EQ (display.getPlotArea().getHeight(), 0.0f);
    setThresholdDb (-30.0f);

    const auto plot = display.getPlotArea();
    display.mouseDown (test::mouseEventAt (display, { plot.getCentreX(), plot.getY() }));
    display.mouseDrag (test::mouseEventAt (display, { plot.getCentreX(), plot.getY() + 3.0f }));
    display.mouseUp (test::mouseEventAt (display, { plot.getCentreX(), plot.getY() + 3.0f }));

    // With no plot height there is no y range to map to dB, so the value must stay finite and
    // unchanged.
    EXPECT_TRUE (std::isfinite (thresholdDb()));
    EXPECT_EQ (thresholdDb(), -30.0f);
}

TEST_F (WaveformDisplayTest, wheelZoomsBetweenHalfASecondAndTenSeconds)
{
    double reported = 0.0;
    // Keeps the span passed to the callback after each wheel step.
    display.onTimeSpanChanged = [&] (double span) { reported = span; };

    auto wheel = [&] (float deltaX, float deltaY, int notches)
    {
        juce::MouseWheelDetails details {};
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        for (int i = 0; i < notches; ++i)
            display.mouseWheelMove (test::mouseEventAt (display, { 400.0f, 150.0f }), details);
    };

    // One notch with positive deltaY zooms in by a factor of 0.85: 3 s becomes 2.55 s.
    wheel (0.0f, 0.1f, 1);
    EXPECT_NEAR (display.timeSpanSeconds, 2.55, 1e-9);
    EXPECT_EQ (reported, display.timeSpanSeconds);

    // Thirty more notches would reach 2.55 × 0.85^30 ≈ 0.02 s; the span clamps at 0.5.
    wheel (0.0f, 0.1f, 30);
    EXPECT_EQ (display.timeSpanSeconds, 0.5);

    // Forty notches out would pass 300 s from 0.5; the span clamps at 10.
    wheel (0.0f, -0.1f, 40);
    EXPECT_EQ (display.timeSpanSeconds, 10.0);

    display.timeSpanSeconds = 3.0;
    wheel (0.1f, 0.0f, 1);
    EXPECT_NEAR (display.timeSpanSeconds, 3.0 / 0.85, 1e-9) << "a sideways wheel zooms out";
}

TEST_F (WaveformDisplayTest, paintDropsHitsOlderThanTheSpanPlusOneSecond)
{
    // 6 s of frames at 48 kHz / 64: the visible 3 s start at 3 s, hits before 2 s go.
    const int64_t lastFrame = 6 * 750 - 1;
    for (int64_t n = 0; n <= lastFrame; ++n)
        display.addFrame (frameAt (n));
    // Hits at 1.0 and 1.9 s fall before the 2 s cut-off, while 2.1 and 5.0 s stay, so two remain
    // and the first is at 2.1 s.
    for (auto seconds : { 1.0, 1.9, 2.1, 5.0 })
        display.addHit (hitAt ((int64_t) (seconds * 48000.0)));

    // The dropping happens while painting, so a render is needed before counting.
    render();

    ASSERT_EQ (display.getHistory().getHits().size(), 2u);
    EXPECT_EQ (display.getHistory().getHits().front().time, (int64_t) (2.1 * 48000.0));
}

TEST_F (WaveformDisplayTest, unpublishedRateOrFrameLengthDrawsLikeTheDefaults)
{
    for (int64_t n = 0; n < 3000; ++n)
        display.addFrame (frameAt (n, 0.1f + 0.4f * (float) (n % 50) / 50.0f));
    display.addHit (hitAt (2500 * 64));
    // Rendered before any format is published, so this is the default drawing.
    const auto expected = render();

    struct Case { double rate; int samplesPerFrame; };
    for (auto c : { Case { 0.0, 64 }, Case { 48000.0, 0 }, Case { 0.0, 0 } })
    {
        // A zero rate, a zero frame length or both must fall back to the defaults and change no
        // pixel.
        processor.getEditorLink().publishFormat (c.rate, c.samplesPerFrame);
        EXPECT_EQ (test::maxChannelDifference (render(), expected), 0) << c.rate << " Hz, " << c.samplesPerFrame << " samples";
    }
}

TEST_F (WaveformDisplayTest, drawsADrumStreamWithMarkersThresholdAndGateLane)
{
    const auto stream = test::drumDisplayStream (8.0);
    for (const auto& f : stream.frames)
        display.addFrame (f);
    for (const auto& e : stream.hits)
        display.addHit (e);
    setThresholdDb (-30.0f);

    const auto image = render();
    test::writePng (image, "WaveformDisplay");
    test::writePng (test::renderComponent (display, 2.0f), "WaveformDisplay@2x");

    const auto plot = display.getPlotArea();
    const auto lane = display.getLaneArea();
    const auto lineY = (int) display.dbToY (-30.0f);
    // Sampled 6 px into the plot and 10 px above the line, with 40 levels of tolerance per
    // channel.
    EXPECT_TRUE (test::coloursClose (test::pixelAt (image, (int) plot.getX() + 6, lineY - 10), Palette::orange, 40))
        << "threshold badge";

    // The stream's last hit was accepted 0.3 s before its end, so the gate is open at the right edge.
    const auto laneY = (int) lane.getCentreY();
    // A green channel above 100 near the right end of the lane's centre row shows the gate drawn
    // as open.
    EXPECT_GT (test::pixelAt (image, (int) plot.getRight() - 30, laneY).getGreen(), 100);

    processor.parameters.getParameter ("gateEnable")->setValueNotifyingHost (0.0f);
    // Frozen so the picture keeps the stream; only the gate switch differs between the two
    // renders.
    display.frozen = true;
    display.addFrame (frameAt (0)); // ignored while frozen
    const auto frozen = render();
    test::writePng (frozen, "WaveformDisplay-frozen-gate-off");
    EXPECT_TRUE (test::coloursClose (test::pixelAt (frozen, (int) plot.getRight() - 30, laneY), Palette::panel, 12))
        << "with the gate off the lane stays empty";
}

TEST_F (WaveformDisplayTest, anEmptyDisplayShowsOnlyGridLegendAndThreshold)
{
    // A 1 s span with no frames or hits.
    display.timeSpanSeconds = 1.0;
    test::writePng (render(), "WaveformDisplay-empty");
    EXPECT_TRUE (display.getHistory().getHits().empty());
}

TEST (WaveformScrolling, aScrolledPictureIsThePictureOfTheSameMomentDrawnFromScratch)
{
    // Hits reach the display 479 samples after they happened, as the engine finalises them, so their
    // markers land on columns already drawn and straddle the seam of the next ticks. Most ticks bring
    // 16 ms of frames; some bring none, a few pixels' worth or a long backlog.
    const size_t tickFrames[] = { 12, 12, 0, 12, 5, 12, 1, 12, 300, 12, 12, 2 };
    // 479 samples is about 7.5 frames of 64, so each hit arrives after frames lying past its own
    // time.
    constexpr int64_t hitDelay = 479;

    // A hit every 17 ms overlaps each marker with its neighbours', so a band drawn again always cuts through
    // some. The detection trace's stroke, moved by an odd number of device pixels, lands on other subpixels
    // and may differ by a level more there.
    const struct { double hitInterval; int tolerance; } cases[] = { { 0.11, 2 }, { 0.017, 3 } };

    // Each hit rate runs at all three scales, each time with a new stream, processor and display.
    for (const auto& c : cases)
    for (float scale : { 1.0f, 2.0f, 0.78125f })
    {
        const auto stream = test::drumDisplayStream (12.0, c.hitInterval);
        TamberloProcessor processor;
        WaveformDisplay scrolled { processor };
        scrolled.setSize (868, 318);

        // 3000 frames at 750 a second are the 4 s; frames counts all frames delivered so far, and
        // hits indexes the next hit not yet delivered.
        size_t frames = 3000, hits = 0; // 4 s on screen before the ticks start
        const auto deliver = [&] (WaveformDisplay& display, size_t fromFrame, size_t& nextHit)
        {
            for (auto n = fromFrame; n < frames; ++n)
                display.addFrame (stream.frames[n]);
            // A hit is delivered only once the delivered frames reach its time plus the delay,
            // when the engine would have finalised it.
            for (; nextHit < stream.hits.size() && stream.hits[nextHit].time + hitDelay <= (int64_t) frames * 64; ++nextHit)
                display.addHit (stream.hits[nextHit]);
        };

        deliver (scrolled, 0, hits);
        // Rendering after every delivery makes the scrolled display paint each step, as a refresh
        // would on screen.
        test::renderComponent (scrolled, scale);

        for (int tick = 0; tick < 60; ++tick)
        {
            const auto from = frames;
            // The twelve tick sizes repeat five times over the 60 ticks; 12 frames of 64 samples
            // at 48 kHz are the 16 ms of a tick.
            frames += tickFrames[(size_t) tick % std::size (tickFrames)];
            deliver (scrolled, from, hits);
            test::renderComponent (scrolled, scale);
        }

        WaveformDisplay fresh { processor };
        fresh.setSize (868, 318);
        size_t freshHits = 0;
        // The fresh display gets every frame up to the final count in one go, with its own hit
        // index so the same hits arrive.
        deliver (fresh, 0, freshHits);

        const auto picture = test::renderComponent (scrolled, scale);
        const auto expected = test::renderComponent (fresh, scale);
        const auto difference = test::maxChannelDifference (picture, expected);
        EXPECT_LE (difference, c.tolerance) << "at " << scale << "x, a hit every " << c.hitInterval << " s";

        // Only on failure are the two pictures written, for viewing side by side.
        if (difference > c.tolerance)
        {
            test::writePng (picture, "WaveformDisplay-scrolled@" + juce::String (scale));
            test::writePng (expected, "WaveformDisplay-fromScratch@" + juce::String (scale));
        }
    }
}
