#pragma once

#include <cmath>

namespace tamberlo
{

/** The largest magnitude the detection path takes in (+60 dBFS): far above any real signal, and far
    enough below the float range that the filters, envelopes and a whole frame's power spectrum cannot
    overflow. */
constexpr float detectionLimit = 1000.0f;

/** One comparison that every real sample passes; NaN, infinities and overflowing values fail it. */
inline bool isOrdinarySample (float x) noexcept
{
    return std::abs (x) <= detectionLimit;
}

/** A sample as the detection path takes it in: a non-finite one counts as silence, so that no filter
    or envelope is left holding NaN, and a huge finite one is held at the limit. */
inline float toDetectionSample (float x) noexcept
{
    if (isOrdinarySample (x))
        return x;
    return std::isfinite (x) ? std::copysign (detectionLimit, x) : 0.0f;
}

/** A sample as the delay lines take it in: a non-finite one counts as silence, any finite one is kept,
    so that the audio of a finite input is never altered. */
inline float toAudioSample (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

} // namespace tamberlo
