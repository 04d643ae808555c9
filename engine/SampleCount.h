#pragma once

#include <cmath>
#include <cstdint>

namespace tamberlo
{

/** A duration in samples, truncated (or rounded half away from zero) toward an int64. Values beyond
    ±2^62 saturate there and NaN gives 0, so no settings value can make the conversion undefined or a
    later sum of times overflow. */
inline int64_t toSampleCount (double samples, bool rounded = false) noexcept
{
    constexpr double limit = 4611686018427387904.0; // 2^62
    if (std::isnan (samples))
        return 0;
    if (std::abs (samples) >= limit)
        return samples > 0.0 ? (int64_t) limit : -(int64_t) limit;
    return rounded ? std::llround (samples) : (int64_t) samples;
}

} // namespace tamberlo
