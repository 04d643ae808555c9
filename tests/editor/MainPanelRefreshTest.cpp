/*
 * Checks what MainPanel::refresh does on each tick. It drains the editor link's frame and hit
 * queues into the waveform, meters, hit info, match display and velocity curve, and it updates the
 * learn buttons' blink and texts, the program selector and the status line. Tests publish state or
 * push frames and hits through the fixture, call refresh directly as the timer would, and read
 * back display state. The last two tests install cached-image recorders to see which components
 * ask to repaint. They check that repainting only the requested area gives the same pixels as a
 * whole paint.
 */
#include "PanelFixture.h"
#include "RenderHarness.h"
#include "support/DisplayStream.h"

namespace tamberlo
{
namespace
{

using MainPanelRefresh = test::PanelFixture;

TEST_F (MainPanelRefresh, activeLearnButtonBlinks28On12OffAndShowsTheLearnedCount)
{
    // Publishes 0 target and 3 bleed hits so each learning button's text shows the count of its
    // own profile.
    publishLearnedCounts (0, 3);

    struct Case { LearnMode mode; const char* activeText; const char* otherText; };
    const Case cases[] {
        { LearnMode::target, "LEARNING 0", "LEARN BLEED" },
        { LearnMode::bleed, "LEARNING 3", "LEARN HIT" },
    };

    for (const auto& c : cases)
    {
        // A new panel per case starts the blink phase at 0, so both cases expect the same pattern.
        MainPanel freshPanel (processor);
        const bool target = c.mode == LearnMode::target;
        auto& active = target ? freshPanel.matchSection.learnHitButton : freshPanel.matchSection.learnBleedButton;
        auto& other = target ? freshPanel.matchSection.learnBleedButton : freshPanel.matchSection.learnHitButton;
        link.requestLearnMode (c.mode);

        juce::String pattern;
        for (int tick = 0; tick < 80; ++tick)
        {
            freshPanel.refresh();
            pattern << (active.getToggleState() ? "1" : "0");
            EXPECT_FALSE (other.getToggleState());
        }
        // The phase starts at 0 and steps before each tick: lit while it is below 28 of 40.
        const auto on = [] (int n) { return juce::String::repeatedString ("1", n); };
        const auto off = juce::String::repeatedString ("0", 12);
        // 27 + 12 + 28 + 12 + 1 = 80 ticks. The first lit run is one short because the phase has
        // already stepped to 1 by the first tick.
        EXPECT_EQ (pattern, on (27) + off + on (28) + off + on (1)) << c.activeText;
        EXPECT_EQ (active.getButtonText(), c.activeText);
        EXPECT_EQ (other.getButtonText(), c.otherText);
    }

    // With learning off, both buttons return to their idle texts and neither stays lit.
    link.requestLearnMode (LearnMode::off);
    panel.refresh();
    EXPECT_EQ (panel.matchSection.learnHitButton.getButtonText(), "LEARN HIT");
    EXPECT_EQ (panel.matchSection.learnBleedButton.getButtonText(), "LEARN BLEED");
    EXPECT_FALSE (panel.matchSection.learnHitButton.getToggleState()
                  || panel.matchSection.learnBleedButton.getToggleState());
}

TEST_F (MainPanelRefresh, statusLineReportsCountsSidechainLatencyAndRate)
{
    publishLearnedCounts (5, 2);
    panel.refresh();
    // Counts, sidechain state, latency and sample rate are joined by four spaces each.
    EXPECT_EQ (panel.getStatusText(), "Target 5 / Bleed 2    SC off    Latency 16.0 ms    48.0 kHz");

    processor.prepareToPlay (96000.0, 512); // takes the restored sounds into the engine and publishes them again
    link.publishSidechainConnected (true);
    panel.refresh();
    EXPECT_EQ (panel.getStatusText(), "Target 5 / Bleed 2    SC connected    Latency 16.0 ms    96.0 kHz");

    processor.prepareToPlay (44100.0, 512);
    panel.refresh();
    EXPECT_TRUE (panel.getStatusText().endsWith ("Latency 17.4 ms    44.1 kHz")) << panel.getStatusText();

    // A sidechain whose hits steadily trail the input's is named as late, with the measured lag.
    publishLearnedCounts (0, 0);
    processor.prepareToPlay (48000.0, 512);
    link.publishSidechainConnected (true);
    // A lag of 768 samples at 48 kHz reads as 768 / 48000 = 16.0 ms.
    link.publishSidechainLag (768);
    panel.refresh();
    EXPECT_EQ (panel.getStatusText(), "Target 0 / Bleed 0    SC late 16.0 ms    Latency 16.0 ms    48.0 kHz");
}

TEST_F (MainPanelRefresh, statusRepaintCoversOnlyTheHeaderStatusRegion)
{
    // The status area runs from x 760 to the panel's right edge across the 46 px header: 1280 -
    // 760 = 520.
    EXPECT_EQ (panel.getStatusArea(), juce::Rectangle<int> (760, 0, 520, 46));
    panel.setSize (1000, 30);
    // Narrowing the panel to 1000 x 30 leaves 240 px and cuts the height to the panel's 30.
    EXPECT_EQ (panel.getStatusArea(), juce::Rectangle<int> (760, 0, 240, 30));
    panel.setSize (700, 640);
    // At 700 px the panel ends before x 760, so the area is empty.
    EXPECT_TRUE (panel.getStatusArea().isEmpty());
}

TEST_F (MainPanelRefresh, programSelectorFollowsTheHostWithoutCallingBack)
{
    processor.setCurrentProgram (4);
    // A tweak after the host's program change; a call back into setCurrentProgram would undo it.
    setParameter ("threshold", -33.0f);

    panel.refresh();
    // Program 4 shows as id 5. The threshold keeping -33 shows that refresh set the box without
    // triggering a program load.
    EXPECT_EQ (panel.presetBox.getSelectedId(), 5);
    EXPECT_FLOAT_EQ (parameterValue ("threshold"), -33.0f);
}

TEST_F (MainPanelRefresh, eachOutcomeReachesOnlyTheDisplaysThatShowIt)
{
    struct Case { HitOutcome outcome; bool marksVelocity; bool changesMatchDisplay; };
    const Case cases[] {
        { HitOutcome::triggered, true, true },
        { HitOutcome::learnedTarget, true, true },
        { HitOutcome::learnedBleed, false, true },
        { HitOutcome::rejectedMatch, false, true },
        { HitOutcome::testNote, false, false },
    };

    for (const auto& c : cases)
    {
        // A fresh processor and panel per case keep earlier hits out of the counts and out of the
        // match display's reference image.
        TamberloProcessor freshProcessor;
        MainPanel freshPanel (freshProcessor);
        // Hashes the match display before the hit, to tell whether the hit changes what it draws.
        const auto matchBefore = test::imageHash (test::renderComponent (freshPanel.matchSection.matchDisplay));

        freshProcessor.getEditorLink().pushHit (hit (c.outcome));
        freshPanel.refresh();

        const auto label = hitOutcomeText (c.outcome);
        // refresh empties the hit queue, and every outcome lands in the hit info and in the
        // waveform history.
        EXPECT_EQ (freshProcessor.getEditorLink().getNumHitsReady(), 0) << label;
        EXPECT_TRUE (freshPanel.lastHitSection.hitInfo.getOutcomeText().startsWith (label)) << label;
        EXPECT_EQ (freshPanel.waveform.getHistory().getHits().size(), 1u) << label;
        // Only triggered and learnedTarget hits mark the velocity curve, and only a test note
        // leaves the match display unchanged.
        EXPECT_EQ (freshPanel.velocitySection.velocityCurve.getMarkerAlpha() > 0, c.marksVelocity) << label;
        EXPECT_EQ (test::imageHash (test::renderComponent (freshPanel.matchSection.matchDisplay)) != matchBefore,
                   c.changesMatchDisplay) << label;
    }
}

TEST_F (MainPanelRefresh, framesAreDrainedEveryTickAndFreezeOnlyStopsTheWaveform)
{
    // Pushes count frames from index first. All sit at 0.01 except a peak on the middle one, the
    // output is half the input, and 6 dB of gain reduction appears only on the first frame.
    const auto pushFrames = [this] (int64_t first, int count, float peak)
    {
        for (int i = 0; i < count; ++i)
        {
            DisplayFrame frame;
            frame.frameIndex = first + i;
            frame.inputPeak = i == count / 2 ? peak : 0.01f;
            frame.outputPeak = 0.5f * frame.inputPeak;
            frame.gainReductionPeakDb = i == 0 ? 6.0f : 0.0f;
            pushFrame (frame);
        }
    };

    pushFrames (0, 100, 0.5f);
    panel.refresh();
    EXPECT_EQ (link.getNumFramesReady(), 0);
    EXPECT_EQ (panel.waveform.getHistory().getLastFrameIndex(), 99);
    // The meters get the tick's largest peaks (their bars start at 0 dB and fall, so read the holds).
    EXPECT_NEAR (panel.meters.getInputHoldDb(), 20.0f * std::log10 (0.5f), 1.0e-4f);
    EXPECT_NEAR (panel.meters.getOutputHoldDb(), 20.0f * std::log10 (0.25f), 1.0e-4f);
    EXPECT_FLOAT_EQ (panel.meters.getGainReductionDb(), 6.0f);

    // No frames: the meters still fall every tick.
    const auto level = panel.meters.getInputLevelDb();
    panel.refresh();
    // One tick with no frames lowers the input bar by 1.2 dB and the gain reduction from 6 to 5.4
    // dB.
    EXPECT_NEAR (panel.meters.getInputLevelDb(), level - 1.2f, 1.0e-4f);
    EXPECT_NEAR (panel.meters.getGainReductionDb(), 5.4f, 1.0e-4f);

    // While frozen, the waveform keeps frame 99 and takes no hits. Both queues are still emptied,
    // and the meters and hit counts keep updating.
    test::click (panel.freezeButton);
    pushFrames (100, 50, 0.9f);
    pushHit (hit (HitOutcome::triggered));
    panel.refresh();
    EXPECT_EQ (link.getNumFramesReady(), 0);
    EXPECT_EQ (link.getNumHitsReady(), 0);
    EXPECT_EQ (panel.waveform.getHistory().getLastFrameIndex(), 99);
    EXPECT_TRUE (panel.waveform.getHistory().getHits().empty());
    EXPECT_NEAR (panel.meters.getInputHoldDb(), 20.0f * std::log10 (0.9f), 1.0e-4f);
    EXPECT_EQ (panel.lastHitSection.hitInfo.getTriggeredCount(), 1);
}

TEST_F (MainPanelRefresh, aFullQueueIsDrainedInOneTick)
{
    // Pushes 100 more frames and 10 more hits than the queues hold.
    for (int64_t i = 0; i < EditorLink::displayQueueSize + 100; ++i)
    {
        DisplayFrame frame;
        frame.frameIndex = i;
        pushFrame (frame);
    }
    for (int i = 0; i < EditorLink::hitQueueSize + 10; ++i)
        pushHit (hit (HitOutcome::rejectedMatch));

    panel.refresh();
    EXPECT_EQ (link.getNumFramesReady(), 0);
    // A full queue keeps its first displayQueueSize - 1 frames, indices 0 to displayQueueSize - 2,
    // and the later pushes never arrive. The hit queue likewise delivers hitQueueSize - 1 hits.
    EXPECT_EQ (panel.waveform.getHistory().getLastFrameIndex(), EditorLink::displayQueueSize - 2);
    EXPECT_EQ (panel.lastHitSection.hitInfo.getRejectedCount(), EditorLink::hitQueueSize - 1);
}

/** Records which components asked to repaint, by installing itself as their cached image. */
struct RepaintLog : juce::CachedComponentImage
{
    // One entry is logged per repaint request, until the test clears them.
    std::vector<juce::String> names;
    // The watched component's name, copied into names on each request.
    juce::String name;

    void paint (juce::Graphics&) override {}
    // Both invalidate overloads log the same name, whether the whole component or only part of it
    // was asked for.
    bool invalidateAll() override { names.push_back (name); return false; }
    bool invalidate (const juce::Rectangle<int>&) override { names.push_back (name); return false; }
    void releaseResources() override {}
};

TEST_F (MainPanelRefresh, aTickRepaintsOnlyTheDisplaysWhoseContentChanged)
{
    std::vector<juce::String> log;
    struct Watched { juce::Component* component; const char* name; };
    const Watched watched[] = { { &panel.waveform, "waveform" }, { &panel.meters, "meters" },
                                { &panel.matchSection.matchDisplay, "match" },
                                { &panel.lastHitSection.hitInfo, "hit info" },
                                { &panel.velocitySection.velocityCurve, "velocity" } };
    // JUCE skips repaint requests from components that are not visible, so the panel is shown
    // before recording starts.
    panel.setVisible (true);
    for (auto w : watched)
    {
        auto recorder = std::make_unique<RepaintLog>();
        recorder->name = w.name;
        // The component takes ownership of the recorder, hence the release.
        w.component->setCachedComponentImage (recorder.release());
    }
    // Returns the watched names that asked for any repaint since the previous call, and clears
    // every log.
    const auto repainted = [&]
    {
        std::vector<juce::String> names;
        for (auto w : watched)
        {
            auto& recorder = *dynamic_cast<RepaintLog*> (w.component->getCachedComponentImage());
            if (! recorder.names.empty())
                names.push_back (w.name);
            recorder.names.clear();
        }
        return names;
    };

    const auto pushFrames = [this] (int64_t first, int count, float level)
    {
        for (auto n = first; n < first + count; ++n)
            pushFrame (test::frameAt (n, level));
    };

    pushFrames (0, 12, 0.5f);
    pushHit (hit (HitOutcome::triggered));
    panel.refresh();
    // The repainted() call after these ticks discards their requests, so the checks below start
    // from rest.
    for (int i = 0; i < 200; ++i) // bars fall, holds drop, the flash and the marker fade
        panel.refresh();
    repainted();

    panel.refresh();
    EXPECT_TRUE (repainted().empty()) << "nothing new, nothing moving";

    pushFrames (12, 12, 0.0f);
    panel.refresh();
    EXPECT_EQ (repainted(), std::vector<juce::String> { "waveform" }) << "silent frames move only the waveform";

    // Changing velCurve repaints only the curve. Newly learned counts repaint only the match
    // display, and loud frames repaint both the waveform and the meters.
    setParameter ("velCurve", 40.0f);
    panel.refresh();
    EXPECT_EQ (repainted(), std::vector<juce::String> { "velocity" });

    publishLearnedCounts (0, 3);
    panel.refresh();
    EXPECT_EQ (repainted(), std::vector<juce::String> { "match" }) << "a profile learned meanwhile";

    pushFrames (24, 12, 0.5f);
    panel.refresh();
    EXPECT_EQ (repainted(), (std::vector<juce::String> { "waveform", "meters" }));
}


/** Collects what a component asks to repaint, as its window would, to paint only that. */
struct DirtyRegion : juce::CachedComponentImage
{
    juce::RectangleList<int> area;

    void paint (juce::Graphics&) override {}
    // A whole-component request adds the full canvas, which matches the panel's 1280 x 640 bounds.
    bool invalidateAll() override { area.add ({ 0, 0, MainPanel::canvasWidth, MainPanel::canvasHeight }); return true; }
    bool invalidate (const juce::Rectangle<int>& r) override { area.add (r); return true; }
    void releaseResources() override {}
};

TEST_F (MainPanelRefresh, aWindowPaintedOnlyWhereThePanelAskedShowsWhatAWholePaintShows)
{
    // Hits, learned profiles, a setting, a section switched off and silence, tick by tick: every pixel that
    // changed must lie in what some component asked to repaint, whichever part of a display moved.
    const auto stream = test::drumDisplayStream (6.0, 0.13);
    auto owned = std::make_unique<DirtyRegion>();
    auto& dirty = *owned;
    // The panel owns the region collector, and dirty stays a reference to it.
    panel.setCachedComponentImage (owned.release());
    panel.setVisible (true);

    for (float scale : { 1.0f, 2.0f })
    {
        // Each scale gets its own window, painted whole once. The requests gathered up to then are
        // cleared so the loop starts empty.
        juce::Image window (juce::Image::RGB, (int) (MainPanel::canvasWidth * scale), (int) (MainPanel::canvasHeight * scale),
                            true, juce::SoftwareImageType());
        const auto paintWindow = [&] (juce::Image& target, const juce::RectangleList<int>* only)
        {
            juce::Graphics g (target);
            // With the scale transform, the 2x window holds the canvas at twice its size.
            g.addTransform (juce::AffineTransform::scale (scale));
            // Clipping to the collected region means the paint changes only pixels that some
            // component asked to repaint.
            if (only != nullptr)
                g.reduceClipRegion (*only);
            panel.paintEntireComponent (g, true);
        };
        paintWindow (window, nullptr);
        dirty.area.clear();

        size_t nextHit = 0;
        for (size_t frame = 0, tick = 0; frame < stream.frames.size(); frame += 12, ++tick)
        {
            // For 40 of every 50 ticks the next 12 frames are pushed. In the other 10 ticks none
            // are pushed, yet frame still advances by 12, so the panel gets no frames and those
            // frames are skipped.
            const auto last = std::min (frame + (tick % 50 < 40 ? 12 : 0), stream.frames.size());
            for (auto n = frame; n < last; ++n)
                pushFrame (stream.frames[n]);
            // Hits are pushed once their time is below the last pushed frame times 64. For
            // example, with last = 24 that means any time below 1536.
            for (; nextHit < stream.hits.size() && stream.hits[nextHit].time < (int64_t) last * 64; ++nextHit)
                pushHit (stream.hits[nextHit]);

            // At ticks 100, 150 and 200 a setting changes, a learned target is restored, and the
            // gate is switched off. Each of these must repaint the displays it affects.
            if (tick == 100)
                setParameter ("velCurve", 40.0f);
            if (tick == 150)
            {
                LearnedState learned;
                learned.target.count = 5;
                // A sum of 45 over 5 hits gives a mean of 9 in slot 3.
                learned.target.sum[3] = 5 * 9.0f;
                link.restore (learned);
            }
            if (tick == 200)
                setParameter ("gateEnable", 0.0f);

            panel.refresh();
            // The window is repainted only when something asked, and only inside the requested
            // area.
            if (! dirty.area.isEmpty())
                paintWindow (window, &dirty.area);
            dirty.area.clear();
        }

        // A fresh whole paint of the final state is the reference that the incrementally painted
        // window must match.
        juce::Image whole (juce::Image::RGB, window.getWidth(), window.getHeight(), true, juce::SoftwareImageType());
        paintWindow (whole, nullptr);
        // A shape that the window's region cuts (several areas asked at once are split into bands) differs
        // at the cut by antialiasing; a missed repaint leaves whole shapes behind.
        EXPECT_LE (test::maxChannelDifference (window, whole), 3) << "at " << scale << "x";
    }
}

} // namespace
} // namespace tamberlo
