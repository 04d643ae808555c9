#pragma once

#include "tests/engine/EngineHarness.h"

#include "accuracy/DrumKit.h"
#include "accuracy/Prng.h"
#include "engine/Conversions.h"

namespace tamberlo::test
{

/** A close mic's recording of one real recorded kit's strokes (Debian's hydrogen-drumkits, which
    scripts/setup.sh installs) over room noise of about -65 dBFS. */
struct RecordedTake
{
    RecordedTake (const accuracy::DrumKit& drumKit, double sampleRate, double seconds)
        : kit (drumKit), rate (sampleRate), signal ((size_t) (seconds * sampleRate), 0.0f)
    {
        accuracy::Prng random (5);
        for (auto& x : signal)
            x = 0.0006f * (float) random.between (-1.0, 1.0);
    }

    /** One stroke of `drum` at `velocity`, `seconds` in, its peak at `levelDb`. */
    void add (accuracy::Drum drum, int velocity, double seconds, float levelDb)
    {
        const auto& shot = kit.strokeFor (drum, velocity);
        const float gain = dbToGain (levelDb) / shot.peak;
        const auto at = (size_t) (seconds * rate);
        for (size_t i = 0; i < shot.samples.size() && at + i < signal.size(); ++i)
            signal[at + i] += gain * shot.samples[i];
    }

    const accuracy::DrumKit& kit;
    double rate;
    Signal signal;
};

} // namespace tamberlo::test
