#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

namespace tamberlo
{

/** Linear amplitude to decibels, with a -120 dB floor for anything at or below 1e-6. */
inline float levelToDb (float x) noexcept
{
    return x > 0.000001f ? 20.0f * std::log10 (x) : -120.0f;
}

inline float dbToGain (float d) noexcept
{
    return std::pow (10.0f, 0.05f * d);
}

/** The rise of the fast level over the slow one that a sensitivity (0 … 100 %) asks for, in dB: 20 dB at
    0 %, 1 dB at 100 %; and the sensitivity that asks for a given rise. */
inline float onsetDbForSensitivity (float sensitivity) noexcept
{
    return 20.0f - std::clamp (sensitivity, 0.0f, 100.0f) * 19.0f / 100.0f;
}

inline float sensitivityForOnsetDb (float onsetDb) noexcept
{
    return std::clamp ((20.0f - onsetDb) * 100.0f / 19.0f, 0.0f, 100.0f);
}

/** An intentional exact comparison (settled states, unchanged settings), free of the float-equality warning. */
template <typename Type>
constexpr bool exactlyEqual (Type a, Type b) noexcept
{
    return std::equal_to<Type>() (a, b);
}

/** One-pole smoothing coefficient for a time constant in seconds at a given rate. */
inline float onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / std::max (seconds * sampleRate, 1.0)));
}

} // namespace tamberlo
