#include "engine/SidechainLagMeter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace tamberlo;

// Ten seconds of a kick microphone with snare bleed and a snare microphone wired 768 samples late, in 512-sample
// blocks: what the meter adds to the audio thread while sidechain rejection is on. Compare with the engine's
// benchmarks on the same length of audio.
static void measureLateSidechain (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int seconds = 10, length = (int) rate * seconds, blockSize = 512;

    std::vector<float> kickMic ((size_t) length), snareMic ((size_t) length);
    uint32_t noise = 1;
    for (int i = 0; i < length; ++i)
    {
        const double t = (i % 12000) / rate;
        noise = noise * 1664525u + 1013904223u;
        const double snare = 0.6 * std::exp (-t / 0.05) * ((double) (noise >> 8) / 8388608.0 - 1.0);
        kickMic[(size_t) i] = (float) (0.6 * std::exp (-t / 0.05) * std::cos (2.0 * 3.141592653589793 * 60.0 * t));
        snareMic[(size_t) std::min (i + 768, length - 1)] = (float) snare;
        if (i + 48 < length)
            kickMic[(size_t) i + 48] += (float) (0.25 * snare);
    }

    SidechainLagMeter meter;
    meter.prepare (rate);
    for (auto _ : state)
    {
        meter.reset();
        for (int start = 0; start < length; start += blockSize)
            meter.process (kickMic.data() + start, snareMic.data() + start, std::min (blockSize, length - start));
        benchmark::DoNotOptimize (meter.getSteadyLag());
    }
    state.SetItemsProcessed (state.iterations() * length);
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations() * seconds, benchmark::Counter::kIsRate);
}
BENCHMARK (measureLateSidechain)->Unit (benchmark::kMillisecond);
