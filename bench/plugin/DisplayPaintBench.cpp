// Paint cost of the editor's displays at their main-panel sizes, with a full 10 s waveform span and 600 hits.
// The editor ticks every 16 ms; all displays together should stay well under 4 ms per tick at 1x.

#include "editor/HitInfoPanel.h"
#include "editor/LevelMeters.h"
#include "editor/MatchDisplay.h"
#include "editor/VelocityCurveDisplay.h"
#include "editor/WaveformDisplay.h"
#include "processor/TamberloProcessor.h"
#include "tests/support/DisplayStream.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace tamberlo;

namespace
{
    // The waveform shows span = 10 s; the stream is asked for 0.5 s more, with span / hitsInSpan =
    // 1/60 s as its second argument.
    constexpr double span = 10.0;
    constexpr int hitsInSpan = 600;

    /** Every display at its size in the main panel, fed as after 10 s of busy playing. */
    struct Displays
    {
        TamberloProcessor processor;
        WaveformDisplay waveform { processor };
        LevelMeters meters;
        MatchDisplay match { processor.getEditorLink() };
        HitInfoPanel hitInfo { processor.parameters };
        VelocityCurveDisplay velocity { processor.parameters };
        // The unwrapped index of the next frame fed. feedOneTick picks its source frame modulo the
        // stream's length but stamps this value, so frame indices keep rising past the stream's
        // end.
        int64_t nextFrame = 0;
        test::DisplayStream stream = test::drumDisplayStream (span + 0.5, span / hitsInSpan);

        Displays()
        {
            // Canvas sizes its images from these sizes when it is built, so they must be set here,
            // before any benchmark makes its Canvas.
            waveform.setSize (868, 318);
            meters.setSize (60, 310);
            match.setSize (296, 92);
            hitInfo.setSize (296, 78);
            velocity.setSize (121, 184);
            waveform.timeSpanSeconds = span;

            for (const auto& f : stream.frames)
                waveform.addFrame (f);
            for (const auto& e : stream.hits)
                waveform.addHit (e);
            nextFrame = (int64_t) stream.frames.size();

            // This needs the stream to hold at least one hit. The copy is forced to triggered with
            // velocity 100 so the hit panels have a triggered hit to draw.
            HitEvent last = stream.hits.back();
            last.outcome = HitOutcome::triggered;
            last.velocity = 100;
            hitInfo.showHit (last);
            match.showHit (last);
            velocity.showHit (last.levelDb, last.velocity);
            LearnedState learned;
            learned.target.count = 8;
            learned.bleed.count = 4;
            // Worked numbers: band 0 gets target sum 80 and bleed sum -48; band 12 gets target sum
            // -16 and bleed sum 0.
            for (int i = 0; i < numBands; ++i)
            {
                learned.target.sum[(size_t) i] = 8.0f * (10.0f - (float) i);
                learned.bleed.sum[(size_t) i] = 4.0f * ((float) i - 12.0f);
            }
            processor.getEditorLink().restore (learned);
            meters.setLevels (0.5f, 0.4f, 6.0f);
        }

        /** What one editor tick feeds in: 12 frames (16 ms at 48 kHz) and a hit. */
        void feedOneTick()
        {
            for (int i = 0; i < 12; ++i, ++nextFrame)
            {
                // With a stream of N frames, nextFrame = N + 3 copies frame 3 but gives it
                // frameIndex N + 3.
                auto f = stream.frames[(size_t) (nextFrame % (int64_t) stream.frames.size())];
                f.frameIndex = nextFrame;
                waveform.addFrame (f);
            }

            // Hits are stamped at 64 samples per frame: 12 frames are 768 samples, 16 ms at 48
            // kHz.
            auto hit = stream.hits[(size_t) (nextFrame % (int64_t) stream.hits.size())];
            hit.time = nextFrame * 64;
            waveform.addHit (hit);
            hitInfo.showHit (hit);
            match.showHit (hit);
            meters.setLevels (0.5f, 0.4f, 6.0f);
            velocity.tick();
            hitInfo.tick();
        }
    };

    // Built after JUCE's GUI set-up and destroyed before it (see main).
    std::unique_ptr<Displays> sharedDisplays;

    // Built on first use, which only comes after main's GUI set-up. Every benchmark shares this
    // one object, so hits fed by allDisplaysPerTick stay for whatever runs after it.
    Displays& displays()
    {
        if (sharedDisplays == nullptr)
            sharedDisplays = std::make_unique<Displays>();
        return *sharedDisplays;
    }

    /** Paints components into one image per component at the given scale, as the editor's transform would. */
    struct Canvas
    {
        // Device pixels per component pixel; the benchmarks pass 1 or 2.
        float scale;
        std::vector<std::pair<juce::Component*, juce::Image>> targets;

        Canvas (std::initializer_list<juce::Component*> components, float scaleToUse) : scale (scaleToUse)
        {
            // Each image is cleared once here and then reused without clearing. At scale 2 the
            // waveform's image is 1736 x 636.
            for (auto* c : components)
                targets.emplace_back (c, juce::Image (juce::Image::ARGB, (int) std::ceil ((float) c->getWidth() * scale),
                                                      (int) std::ceil ((float) c->getHeight() * scale), true,
                                                      juce::SoftwareImageType()));
        }

        void paint()
        {
            for (auto& [component, image] : targets)
            {
                juce::Graphics g (image);
                // The component paints in its own units, and the transform scales that up to fill
                // the image.
                g.addTransform (juce::AffineTransform::scale (scale));
                component->paintEntireComponent (g, true);
            }
        }
    };

    void paintBench (benchmark::State& state, juce::Component& component)
    {
        // Built before the timed loop, so allocating the images is not timed.
        Canvas canvas ({ &component }, (float) state.range (0));
        for (auto _ : state)
            canvas.paint();
    }
}

static void waveform (benchmark::State& s)     { paintBench (s, displays().waveform); }
static void levelMeters (benchmark::State& s)  { paintBench (s, displays().meters); }
static void matchDisplay (benchmark::State& s) { paintBench (s, displays().match); }
static void hitInfoPanel (benchmark::State& s) { paintBench (s, displays().hitInfo); }
static void velocityCurve (benchmark::State& s) { paintBench (s, displays().velocity); }

static void allDisplaysPerTick (benchmark::State& state)
{
    auto& d = displays();
    // Each timed iteration is one editor tick: feeding the displays, then painting all five of
    // them.
    Canvas canvas ({ &d.waveform, &d.meters, &d.match, &d.hitInfo, &d.velocity }, (float) state.range (0));
    for (auto _ : state)
    {
        d.feedOneTick();
        canvas.paint();
    }
    // Reports how many hits the waveform held after the run, which is what its last paints had to
    // draw.
    state.counters["hits"] = (double) d.waveform.getHistory().getHits().size();
}

BENCHMARK (waveform)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (levelMeters)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (matchDisplay)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (hitInfoPanel)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (velocityCurve)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (allDisplaysPerTick)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

// JUCE's GUI classes need its set-up for the whole run, and everything painted must go before it ends.
int main (int argc, char** argv)
{
    // This must outlive every component. sharedDisplays is reset before it goes out of scope on
    // return.
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sharedDisplays.reset();
    return 0;
}
