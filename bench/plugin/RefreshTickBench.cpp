#include "tests/support/DisplayStream.h"

#include "editor/TamberloEditor.h"
#include "processor/TamberloProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tamberlo;

/** One timer tick of an open editor under load: the queues hold a second of backlog (750 display frames at
    48 kHz) and 16 hits; the tick drains them and then every display that repaints each tick is painted at
    the window's scale (argument: 1 for 1280 x 640, 2 for 2560 x 1280), the way the window's repaint would.
    JUCE's GUI set-up is the program's main (see DisplayPaintBench.cpp). */
void refreshTickWithBusyQueues (benchmark::State& state)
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

    const std::vector<juce::Component*> repainted { &panel.waveform, &panel.meters, &panel.matchDisplay,
                                                    &panel.hitInfo, &panel.velocityCurve };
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
BENCHMARK (refreshTickWithBusyQueues)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

} // namespace
