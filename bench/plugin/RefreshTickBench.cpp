#include "tests/support/DisplayStream.h"

#include "editor/CachedLayer.h"
#include "editor/TamberloEditor.h"
#include "processor/TamberloProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tamberlo;

/** The tick after the message thread stalled for a second (the host busy with its own window): the queues
    hold a second of backlog (750 display frames at 48 kHz) and 16 hits; the tick drains them and then every
    display that can repaint is painted whole at the window's scale (argument: 1 for 1280 x 640, 2 for
    2560 x 1280). Each iteration is such a tick, so this is the cost of one stall, not of a tick in steady
    play: a real tick brings 16 ms of frames (see refreshTickWithBusyQueues).
    JUCE's GUI set-up is the program's main (see DisplayPaintBench.cpp). */
void refreshTickAfterAStall (benchmark::State& state)
{
    const auto scale = (float) state.range (0);

    TamberloProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    TamberloEditor editor (processor);
    editor.setSize ((int) (1280 * scale), (int) (640 * scale));
    auto& panel = editor.getMainPanel();

    const auto stream = test::drumDisplayStream (20.0);
    constexpr size_t framesPerTick = 750, hitsPerTick = 16;
    size_t nextFrame = 0, nextHit = 0;
    int64_t frameIndex = 0;

    const std::vector<juce::Component*> repainted { &panel.waveform, &panel.meters, &panel.matchSection.matchDisplay,
                                                    &panel.lastHitSection.hitInfo,
                                                    &panel.velocitySection.velocityCurve };
    std::vector<juce::Image> images;
    for (auto* component : repainted)
        images.emplace_back (juce::Image::ARGB, (int) (component->getWidth() * scale),
                             (int) (component->getHeight() * scale), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        state.PauseTiming();
        for (size_t i = 0; i < framesPerTick; ++i, nextFrame = (nextFrame + 1) % stream.frames.size())
        {
            auto frame = stream.frames[nextFrame];
            frame.frameIndex = frameIndex++; // always forwards, as a running engine's frames are
            processor.listener.onDisplayFrame (frame);
        }
        for (size_t i = 0; i < hitsPerTick; ++i, nextHit = (nextHit + 1) % stream.hits.size())
        {
            auto hit = stream.hits[nextHit];
            hit.time = frameIndex * 64 - 4800;
            processor.listener.onHitEvent (hit);
        }
        state.ResumeTiming();

        panel.refresh();
        for (size_t i = 0; i < repainted.size(); ++i)
        {
            juce::Graphics g (images[i]);
            g.addTransform (juce::AffineTransform::scale (scale));
            repainted[i]->paintEntireComponent (g, true);
        }
    }
    benchmark::DoNotOptimize (images.front().getPixelAt (0, 0));
}
BENCHMARK (refreshTickAfterAStall)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

/** Collects what the editor's components ask to repaint, in the editor's coordinates, as a window would;
    a window then paints only that region. */
struct RepaintRecorder : juce::CachedComponentImage
{
    juce::RectangleList<int> dirty;
    juce::Rectangle<int> bounds;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { dirty.add (bounds); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { dirty.add (area); return true; }
    void releaseResources() override {}
};

/** An editor open at a scale (argument: 1 for 1280 x 640, 2 for 2560 x 1280) whose ticks are painted
    the way its window would paint them: only the regions its components asked to repaint. */
struct OpenEditor
{
    TamberloProcessor processor;
    std::unique_ptr<TamberloEditor> editor;
    RepaintRecorder* recorder = nullptr;
    juce::Image window;
    const test::DisplayStream stream = test::drumDisplayStream (20.0);
    int64_t frameIndex = 0;

    explicit OpenEditor (float scale)
    {
        processor.prepareToPlay (48000.0, 512);
        editor = std::make_unique<TamberloEditor> (processor);
        editor->setSize ((int) (1280 * scale), (int) (640 * scale));
        auto owned = std::make_unique<RepaintRecorder>();
        recorder = owned.get();
        recorder->bounds = editor->getLocalBounds();
        editor->setCachedComponentImage (owned.release());
        editor->setVisible (true);
        window = juce::Image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
    }

    /** Queues frames (their times follow on) and the stream's hits that fall among them. */
    void play (size_t frames)
    {
        for (size_t i = 0; i < frames; ++i, ++frameIndex)
        {
            auto frame = stream.frames[(size_t) frameIndex % stream.frames.size()];
            frame.frameIndex = frameIndex;
            processor.listener.onDisplayFrame (frame);

            for (const auto& streamHit : stream.hits)
                if (streamHit.time / 64 == frameIndex % (int64_t) stream.frames.size())
                {
                    auto hit = streamHit;
                    hit.time = frameIndex * 64;
                    processor.listener.onHitEvent (hit);
                }
        }
    }

    /** Queues a hit of the stream's, timed late among the frames queued, as the engine finalises hits. */
    void queueHit()
    {
        auto hit = stream.hits[nextHit++ % stream.hits.size()];
        hit.time = frameIndex * 64 - 479;
        processor.listener.onHitEvent (hit);
    }

    size_t nextHit = 0;

    /** One timer tick: the refresh, then the window's paint of what it invalidated. */
    void tick()
    {
        editor->getMainPanel().refresh();
        if (recorder->dirty.isEmpty())
            return;

        juce::Graphics g (window);
        g.reduceClipRegion (recorder->dirty);
        editor->paintEntireComponent (g, true);
        recorder->dirty.clear();
    }
};

/** A tick while the transport is stopped: 10 s of playing on screen, no frame or hit arrives. */
void idleTickWithEditorOpen (benchmark::State& state)
{
    OpenEditor open ((float) state.range (0));
    for (int i = 0; i < 625; ++i) // 10 s in 16 ms ticks of 12 frames
    {
        open.play (12);
        open.tick();
    }
    for (int i = 0; i < 80; ++i) // the meters, flashes and markers settle
        open.tick();

    for (auto _ : state)
        open.tick();
    benchmark::DoNotOptimize (open.window.getPixelAt (0, 0));
}
BENCHMARK (idleTickWithEditorOpen)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

/** A tick while playing in real time: 16 ms of frames (12 at 48 kHz) and a hit every 0.3 s. */
void refreshTickWhilePlaying (benchmark::State& state)
{
    OpenEditor open ((float) state.range (0));
    for (auto _ : state)
    {
        state.PauseTiming();
        open.play (12);
        state.ResumeTiming();
        open.tick();
    }
    benchmark::DoNotOptimize (open.window.getPixelAt (0, 0));
}
BENCHMARK (refreshTickWhilePlaying)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

/** A tick in busy steady play: 16 ms of frames (12, at any sample rate) and a hit in every other tick,
    31 a second: sixteenths at 200 bpm with as many bleed hits rejected, twice the hits a second the
    stall benchmark brings. A real tick cannot bring more frames for as long as the transport runs: the
    engine makes 16 ms of them per 16 ms. Painted as the window paints it, only what the components
    invalidated, parents included, after 10 s of such play fill the view. The figure is the mean of a
    tick with a hit and one without. */
void refreshTickWithBusyQueues (benchmark::State& state)
{
    OpenEditor open ((float) state.range (0));
    auto busyTick = [&open, n = 0] () mutable
    {
        open.play (12);
        if (n++ % 2 == 0)
            open.queueHit();
    };

    for (int i = 0; i < 625; ++i)
    {
        busyTick();
        open.tick();
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        busyTick();
        state.ResumeTiming();
        open.tick();
    }
    benchmark::DoNotOptimize (open.window.getPixelAt (0, 0));
}
BENCHMARK (refreshTickWithBusyQueues)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

/** The first paint of a newly opened editor, the whole window at a scale (argument: 1 or 2); building it is
    not timed. A new window blits the panels' metal that an earlier window of the process drew; with
    coldCaches, every iteration paints as the first window of the process does: the editor's shared
    pictures (grain included) are released, and so are JUCE's typefaces and glyph outlines. Only JUCE's
    one scan of the system's font files stays done, as it cannot be undone. */
void paintNewEditors (benchmark::State& state, bool coldCaches)
{
    const auto scale = (float) state.range (0);
    TamberloProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::Image window (juce::Image::RGB, (int) (1280 * scale), (int) (640 * scale), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        state.PauseTiming();
        if (coldCaches)
        {
            CachedLayer::releaseSharedImages();
            juce::Typeface::clearTypefaceCache();
            juce::RenderingHelpers::GlyphCache::getInstance().reset();
        }
        auto editor = std::make_unique<TamberloEditor> (processor);
        editor->setSize (window.getWidth(), window.getHeight());
        state.ResumeTiming();

        juce::Graphics g (window);
        editor->paintEntireComponent (g, true);

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize (window.getPixelAt (0, 0));
}

void firstPaintOfNewEditor (benchmark::State& state) { paintNewEditors (state, false); }
void firstPaintOfFirstEditor (benchmark::State& state) { paintNewEditors (state, true); }
BENCHMARK (firstPaintOfNewEditor)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (firstPaintOfFirstEditor)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

} // namespace
