#pragma once

#include "Telemetry.h"

#include <array>
#include <cstdint>

namespace tamberlo
{

enum class LearnMode : int32_t
{
    off = 0,
    target = 1,
    bleed = 2
};

/** Element-wise sum of the fingerprints learned for one sound, and how many there were. */
struct SoundProfile
{
    std::array<float, numBands> sum {};
    int32_t count = 0;

    void clear() noexcept { *this = SoundProfile {}; }
};

} // namespace tamberlo
