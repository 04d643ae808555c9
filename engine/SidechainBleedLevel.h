#pragma once

#include <array>
#include <cstdint>

namespace tamberlo
{

/** How loud the sidechain's drum bleeds into the main microphone for its own level there: the level of the
    recent hits heard as that drum's bleed (its mic louder than the hit, and the hit sounding like learned
    bleed) minus the sidechain's level. The two mics and the drum stand still, so the difference does too,
    whatever the drum's dynamics; the median keeps a hit where a third drum joined from moving it. A fixed
    ring, nothing allocated. */
class SidechainBleedLevel
{
public:
    void reset() noexcept { *this = SidechainBleedLevel {}; }

    void addBleedHit (float levelDb, float sidechainDb) noexcept;

    /** Whether enough bleed hits were heard for the difference to be known. */
    bool isKnown() const noexcept { return count >= fewestHits; }

    /** The level the sidechain's drum alone gives in the main microphone for this sidechain level; only
        meaningful when isKnown(). */
    float bleedLevelFor (float sidechainDb) const noexcept;

private:
    static constexpr int32_t capacity = 16, fewestHits = 4;
    std::array<float, capacity> differences {};
    int32_t count = 0, next = 0;
};

} // namespace tamberlo
