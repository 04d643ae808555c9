#pragma once

namespace tamberlo::realtime
{

/** Counts the allocations and blocking calls made by the current thread while it is marked as inside the
    audio callback. The counting replaces malloc and the blocking pthread calls for the whole test binary;
    sanitizer builds keep their own allocator and locks, so there the counts are not available. */
struct AudioThreadWatch
{
    static bool isAvailable() noexcept;

    /** Marks the calling thread as inside (or outside) the audio callback. */
    static void setInsideCallback (bool inside) noexcept;

    static long allocations() noexcept;
    static long blockingCalls() noexcept;
    static void resetCounts() noexcept;
};

/** Marks the calling thread as inside the audio callback for its lifetime. */
struct ScopedAudioCallback
{
    ScopedAudioCallback() noexcept { AudioThreadWatch::setInsideCallback (true); }
    ~ScopedAudioCallback() { AudioThreadWatch::setInsideCallback (false); }
};

} // namespace tamberlo::realtime
