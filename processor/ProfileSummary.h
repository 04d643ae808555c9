#pragma once

#include "../engine/SoundProfile.h"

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

    void publish (const SoundProfile& profile) noexcept
    {
        for (size_t i = 0; i < (size_t) numBands; ++i)
            mean[i] = profile.count > 0 ? profile.sum[i] / (float) profile.count : 0.0f;
        count = profile.count;
    }
};

} // namespace tamberlo
