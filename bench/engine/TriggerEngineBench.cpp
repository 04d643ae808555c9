#include "engine/TriggerEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace tamberlo;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int seconds = 10, length = (int) rate * seconds, blockSize = 512;

    struct NullListener : EngineListener
    {
        void onMidiMessage (int, uint8_t, uint8_t, uint8_t) override {}
        void onDisplayFrame (const DisplayFrame&) override {}
        void onHitEvent (const HitEvent&) override {}
    };

    /** Ten seconds of stereo: a decaying 60 Hz kick every 125 ms over a little noise. */
    std::vector<std::vector<float>> drumTrack()
    {
        std::vector<std::vector<float>> channels (2, std::vector<float> ((size_t) length));
        uint32_t noise = 1;
        for (int i = 0; i < length; ++i)
        {
            const double t = (i % 6000) / rate;
            const double kick = 0.6 * std::exp (-t / 0.05) * std::cos (2.0 * 3.141592653589793 * 60.0 * t);
            noise = noise * 1664525u + 1013904223u;
            const double hiss = 0.001 * ((double) (noise >> 8) / 8388608.0 - 1.0);
            channels[0][(size_t) i] = (float) (kick + hiss);
            channels[1][(size_t) i] = (float) (0.8 * kick - hiss);
        }
        return channels;
    }

    void runTrack (benchmark::State& state, TriggerEngine& engine, const std::vector<float>* sidechain)
    {
        const auto source = drumTrack();
        auto work = source;
        NullListener listener;

        for (auto _ : state)
        {
            state.PauseTiming();
            work = source;
            engine.reset();
            state.ResumeTiming();

            for (int start = 0; start < length; start += blockSize)
            {
                float* channels[] { work[0].data() + start, work[1].data() + start };
                engine.process (channels, channels, 2, sidechain != nullptr ? sidechain->data() + start : nullptr,
                                std::min (blockSize, length - start), listener);
            }
            benchmark::ClobberMemory();
        }

        // Samples are per channel frame; the real-time factor is seconds of audio per second of CPU.
        state.SetItemsProcessed (state.iterations() * length);
        state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations() * seconds, benchmark::Counter::kIsRate);
    }
}

// The argument is the detection mode: 0 Classic, 1 Precise.
static void processDefaultSettings (benchmark::State& state)
{
    TriggerEngine engine;
    engine.prepare (rate, 2);
    engine.settings.detectMode = (DetectMode) state.range (0);
    runTrack (state, engine, nullptr);
}
BENCHMARK (processDefaultSettings)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

static void processEverythingOn (benchmark::State& state)
{
    // The costliest settings: both filter halves, gate and compressor, dynamic threshold, matching
    // against learned target and bleed, and a sidechain running its own filter chain.
    TriggerEngine engine;
    engine.prepare (rate, 2);
    auto& s = engine.settings;
    s.hpf = 40.0f;
    s.lpf = 5000.0f;
    s.gateEnable = true;
    s.compEnable = true;
    s.dynAmount = 50.0f;
    s.matchEnable = true;
    s.scEnable = true;
    engine.targetProfile.sum.fill (1.0f);
    engine.targetProfile.count = 1;
    engine.bleedProfile.sum[3] = 10.0f;
    engine.bleedProfile.count = 1;
    // Precise compares each hit with every learned hit: full rings of them.
    s.detectMode = (DetectMode) state.range (0);
    for (int i = 0; i < LearnedHits::capacity; ++i)
    {
        LearnedHit hit { -40.0f + 0.5f * (float) i, 20.0f, {} };
        hit.features[(size_t) (i % numBands)] = 6.0f;
        engine.targetHits.add (hit);
        engine.bleedHits.add (hit);
    }

    std::vector<float> sidechain ((size_t) length);
    for (int i = 0; i < length; ++i)
        sidechain[(size_t) i] = 0.05f * (float) std::sin (i * 0.3);
    runTrack (state, engine, &sidechain);
}
BENCHMARK (processEverythingOn)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
