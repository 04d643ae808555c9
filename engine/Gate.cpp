/*
 * Derives the hit-keyed gate's per-block timing and keeps its fixed ring of queued opening times,
 * which advance() drains in order.
 */
#include "Gate.h"
#include "Conversions.h"
#include "SampleCount.h"

#include <algorithm>
#include <cmath>

namespace tamberlo
{

Gate::Timing Gate::timingFor (float attackMs, float holdMs, float releaseMs, float rangeDb, double sampleRate) noexcept
{
    Timing timing;
    timing.attackSamples = toSampleCount (std::max ((double) attackMs * 0.001 * sampleRate, 1.0));
    timing.holdSamples = toSampleCount ((double) holdMs * 0.001 * sampleRate);
    // For example, a 100 ms release at 48 kHz spans 4800 samples, giving a factor of exp(-6.9 /
    // 4800), about 0.99856 per sample.
    timing.releaseFactor = (float) std::exp (-6.9 / std::max ((double) releaseMs * 0.001 * sampleRate, 1.0));
    // The bottom of the range means fully closed, not merely -80 dB.
    timing.floor = rangeDb <= -79.9f ? 0.0f : dbToGain (rangeDb);
    return timing;
}

void Gate::reset (bool startClosed) noexcept
{
    readIndex = 0;
    count = 0;
    gain = startClosed ? 0.0f : 1.0f;
    holdUntil = -1;
}

bool Gate::open (int64_t time) noexcept
{
    if (count >= queueSize)
        return false;

    // A new time goes at the ring's tail, readIndex + count wrapped to 64 slots, while advance()
    // takes times from readIndex.
    queue[(std::size_t) ((readIndex + count) % queueSize)] = time;
    ++count;
    return true;
}

} // namespace tamberlo
