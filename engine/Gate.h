#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tamberlo
{

/** A gate keyed by the output positions of triggered hits rather than by level: a linear ramp that is
    fully open one sample before the hit, a hold, then an exponential release towards the floor. */
class Gate
{
public:
    static constexpr int queueSize = 64;

    struct Timing
    {
        int64_t attackSamples = 1;
        int64_t holdSamples = 0;
        float releaseFactor = 0.0f;  // per sample; closes 60 dB of the distance to the floor in the release time
        float floor = 0.0f;
    };

    /** Per-block timing from the settings in milliseconds and dB. */
    static Timing timingFor (float attackMs, float holdMs, float releaseMs, float rangeDb, double sampleRate) noexcept;

    /** Empties the queue; the gain starts closed (0) or open (1). */
    void reset (bool startClosed) noexcept;

    /** Queues an opening at output position time; false (and nothing queued) when the queue is full. */
    bool open (int64_t time) noexcept;

    /** Moves the gain to sample t and returns it. */
    float advance (int64_t t, const Timing& timing) noexcept
    {
        bool opened = false;

        while (count > 0)
        {
            const int64_t te = queue[(std::size_t) readIndex];

            if (t >= te)
            {
                readIndex = (readIndex + 1) % queueSize;
                --count;
                holdUntil = te + timing.holdSamples;
                gain = 1.0f;
                opened = true;
            }
            else if (t >= te - timing.attackSamples)
            {
                gain += (1.0f - gain) / (float) (te - t);
                return gain;
            }
            else
            {
                break;
            }
        }

        if (! opened)
            gain = t < holdUntil ? 1.0f : (gain - timing.floor) * timing.releaseFactor + timing.floor;

        return gain;
    }

    float getGain() const noexcept { return gain; }
    int getQueuedCount() const noexcept { return count; }

private:
    std::array<int64_t, queueSize> queue {};
    int readIndex = 0, count = 0;
    float gain = 1.0f;
    int64_t holdUntil = -1;
};

} // namespace tamberlo
