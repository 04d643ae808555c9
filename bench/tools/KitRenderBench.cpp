// Kit mode's speed on a four-stem, three-minute kit at 48 kHz, with one job and with one per core: the demo's
// kick and snare mics tiled, and each again a little later as two tom stems (realistic hit density).
#include "render/AudioFiles.h"
#include "render/DemoPerformance.h"
#include "render/RenderTool.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <thread>

namespace
{
    constexpr double kitSeconds = 180.0;

    juce::File writeStem (const juce::File& folder, const char* name, const juce::AudioBuffer<float>& loop, double offsetSeconds)
    {
        const auto rate = tamberlo::DemoPerformance::sampleRate;
        juce::AudioBuffer<float> stem (1, (int) (kitSeconds * rate));
        stem.clear();
        for (int start = (int) (offsetSeconds * rate); start < stem.getNumSamples(); start += loop.getNumSamples())
            stem.copyFrom (0, start, loop, 0, 0, std::min (loop.getNumSamples(), stem.getNumSamples() - start));
        const auto file = folder.getChildFile (juce::String (name) + ".wav");
        tamberlo::writeAudioFile (file, stem, rate);
        return file;
    }

    void renderKit (benchmark::State& state)
    {
        const juce::TemporaryFile scratch ("tamberlo-bench");
        const auto folder = scratch.getFile();
        folder.createDirectory();
        const auto demo = tamberlo::DemoPerformance::create();
        juce::StringArray args;
        for (const auto& [name, loop, offset] : { std::tuple { "kick", &demo.kickMic, 0.0 }, { "snare", &demo.snareMic, 0.0 },
                                                  { "tom1", &demo.kickMic, 0.3 }, { "floor", &demo.snareMic, 0.6 } })
            args.addArray ({ "--kit", juce::String (name) + "=" + writeStem (folder, name, *loop, offset).getFullPathName() });
        args.addArray ({ "--midi", folder.getChildFile ("kit.mid").getFullPathName(),
                         "--hits", folder.getChildFile ("kit.csv").getFullPathName(),
                         "--jobs", juce::String (state.range (0)), "--quiet" });

        for (auto _ : state)
        {
            std::ostringstream sink;
            if (tamberlo::runRenderTool (args, sink, sink) != 0)
                state.SkipWithError (sink.str().c_str());
        }

        // Seconds of the kit per second of wall-clock time, and the same counted over its four stems.
        state.counters["x_realtime"] = benchmark::Counter (kitSeconds, benchmark::Counter::kIsIterationInvariantRate);
        state.counters["stem_x_realtime"] = benchmark::Counter (4.0 * kitSeconds, benchmark::Counter::kIsIterationInvariantRate);
        folder.deleteRecursively();
    }
}

BENCHMARK (renderKit)->Arg (1)->Arg ((int) std::max (1u, std::thread::hardware_concurrency()))
    ->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (5.0);
