/*
 * Keeps a ring of the sixteen most recent level-minus-sidechain differences from the take, and
 * reports the median of those together with the learned bleed hits whose sidechain was loud
 * enough.
 */
#include "SidechainBleedLevel.h"

#include <algorithm>

namespace tamberlo
{

void SidechainBleedLevel::addBleedHit (float levelDb, float sidechainDb) noexcept
{
    differences[(size_t) next] = levelDb - sidechainDb;
    // Once sixteen are held, each new difference overwrites the oldest while the count stays at
    // sixteen.
    next = (next + 1) % capacity;
    count = std::min (count + 1, capacity);
}

SidechainBleedLevel::Estimate SidechainBleedLevel::estimate (const LearnedHits& learnedBleed, float marginDb) const noexcept
{
    std::array<float, capacity + LearnedHits::capacity> heard {};
    std::copy (differences.begin(), differences.begin() + count, heard.begin());
    auto total = (size_t) count;
    learnedBleed.forEach ([&] (const LearnedHit& hit)
    {
        if (hit.sidechainDb - hit.levelDb > marginDb)
            heard[total++] = hit.levelDb - hit.sidechainDb;
    });
    if (total < (size_t) fewestHits)
        return {};

    // The element at total / 2 is the upper middle for an even count: with four differences, the
    // third smallest is returned.
    const auto middle = heard.begin() + (std::ptrdiff_t) (total / 2);
    std::nth_element (heard.begin(), middle, heard.begin() + (std::ptrdiff_t) total);
    return { true, *middle };
}

} // namespace tamberlo
