#pragma once

#include "LearnedHits.h"

#include <array>
#include <cstdint>

namespace tamberlo
{

/** How loud the sidechain's drum bleeds into the main microphone for its own level there: the level of
    hits heard as that drum's bleed (its mic louder than the hit) minus the sidechain's level. The two mics
    and the drum stand still, so the difference does too, whatever the drum's dynamics. It is read from
    the learned bleed hits, where the wanted drum was silent for certain, and from the take's recent hits
    heard as that bleed alone; the median keeps a hit where a third drum joined from moving it. A fixed
    ring, nothing allocated. */
class SidechainBleedLevel
{
public:
    void reset() noexcept { *this = SidechainBleedLevel {}; }
    void addBleedHit (float levelDb, float sidechainDb) noexcept;

    /** The bleed level for a sidechain level, when enough hits tell it: learned bleed hits count when
        their sidechain was more than marginDb louder than them, as the take's must be. */
    struct Estimate
    {
        bool known = false;
        float differenceDb = 0.0f;
        float bleedLevelFor (float sidechainDb) const noexcept { return sidechainDb + differenceDb; }
    };
    Estimate estimate (const LearnedHits& learnedBleed, float marginDb) const noexcept;

private:
    static constexpr int32_t capacity = 16, fewestHits = 4;
    std::array<float, capacity> differences {};
    int32_t count = 0, next = 0;
};

} // namespace tamberlo
