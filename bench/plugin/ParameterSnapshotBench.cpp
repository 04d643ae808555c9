// The audio thread's copy of every parameter into the engine's settings, taken once per block.
#include "processor/TamberloProcessor.h"

#include <benchmark/benchmark.h>

static void snapshotEveryParameter (benchmark::State& state)
{
    tamberlo::TamberloProcessor processor;
    for (auto _ : state)
    {
        auto settings = processor.parameterRefs.snapshot();
        benchmark::DoNotOptimize (settings);
    }
}
BENCHMARK (snapshotEveryParameter);
