#pragma once

#include "../engine/Telemetry.h"

#include <array>
#include <atomic>

namespace tamberlo
{

/** The published copy of a learned sound: its mean fingerprint and count, each element atomic on its own.
    Readers may see a summary halfway through an update; the displays and the state writer accept that. */
struct ProfileSummary
{
    std::array<std::atomic<float>, numBands> mean {};
    std::atomic<int> count { 0 };
};

} // namespace tamberlo
