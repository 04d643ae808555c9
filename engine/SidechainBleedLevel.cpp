#include "SidechainBleedLevel.h"

#include <algorithm>

namespace tamberlo
{

void SidechainBleedLevel::addBleedHit (float levelDb, float sidechainDb) noexcept
{
    differences[(size_t) next] = levelDb - sidechainDb;
    next = (next + 1) % capacity;
    count = std::min (count + 1, capacity);
}

float SidechainBleedLevel::bleedLevelFor (float sidechainDb) const noexcept
{
    auto sorted = differences;
    const auto middle = sorted.begin() + count / 2;
    std::nth_element (sorted.begin(), middle, sorted.begin() + count);
    return sidechainDb + *middle;
}

} // namespace tamberlo
