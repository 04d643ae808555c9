/*
 * Turns a hit's level in dB into a MIDI velocity: its place in the input range is bent by a power
 * curve and spread over the clamped velocity bounds.
 */
#include "VelocityMapping.h"

#include <algorithm>
#include <cmath>

namespace tamberlo
{

int hitVelocity (float levelDb, const EngineSettings& s) noexcept
{
    const float span = s.inHigh - s.inLow;

    // A (nearly) empty input range becomes a switch at inHigh.
    float x = span > 0.1f ? (levelDb - s.inLow) / span : (levelDb >= s.inHigh ? 1.0f : 0.0f);
    x = std::clamp (x, 0.0f, 1.0f);

    // A velCurve of 50 gives exponent 0.5, so x 0.25 becomes 0.5.
    const float shaped = std::pow (x, std::pow (2.0f, -s.velCurve / 50.0f));

    const int lo = std::clamp (std::min (s.velMin, s.velMax), 1, 127);
    const int hi = std::clamp (std::max (s.velMin, s.velMax), 1, 127);

    return (int) std::clamp (std::lround (shaped * (float) (hi - lo) + (float) lo), 1L, 127L);
}

} // namespace tamberlo
