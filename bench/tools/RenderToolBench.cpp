// End-to-end speed of tamberlo-render on a minute of stereo drums at 48 kHz: read, process, write every output.
#include "render/AudioFiles.h"
#include "render/DemoPerformance.h"
#include "render/RenderTool.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace
{
    constexpr double minuteSeconds = 60.0;

    /** The demo's kick and snare mics as left and right, repeated to a minute: realistic hit density. */
    juce::File writeStereoMinute (const juce::File& folder)
    {
        const auto demo = tamberlo::DemoPerformance::create();
        const int length = (int) (minuteSeconds * tamberlo::DemoPerformance::sampleRate);
        const int loop = demo.kickMic.getNumSamples();

        juce::AudioBuffer<float> minute (2, length);
        for (int start = 0; start < length; start += loop)
        {
            const int n = std::min (loop, length - start);
            minute.copyFrom (0, start, demo.kickMic, 0, 0, n);
            minute.copyFrom (1, start, demo.snareMic, 0, 0, n);
        }

        const auto file = folder.getChildFile ("minute.wav");
        tamberlo::writeAudioFile (file, minute, tamberlo::DemoPerformance::sampleRate);
        return file;
    }

    void renderStereoMinute (benchmark::State& state)
    {
        const juce::TemporaryFile scratch ("tamberlo-bench");
        const auto folder = scratch.getFile();
        folder.createDirectory();
        const auto input = writeStereoMinute (folder);
        const auto out = [&] (const char* name) { return folder.getChildFile (name).getFullPathName(); };
        const juce::StringArray args { input.getFullPathName(), "--midi", out ("o.mid"), "--hits", out ("o.csv"),
                                       "--audio", out ("o.wav"), "--quiet" };

        for (auto _ : state)
        {
            std::ostringstream sink;
            if (tamberlo::runRenderTool (args, sink, sink) != 0)
                state.SkipWithError (sink.str().c_str());
        }

        // Seconds of audio per second of wall-clock time: the real-time factor.
        state.counters["x_realtime"] = benchmark::Counter (minuteSeconds, benchmark::Counter::kIsIterationInvariantRate);
        folder.deleteRecursively();
    }
}

BENCHMARK (renderStereoMinute)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);
