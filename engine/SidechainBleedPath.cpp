#include "SidechainBleedPath.h"

#include <cmath>

namespace tamberlo
{

SidechainBleedPath SidechainBleedPath::fit (const float* main, const float* sidechain, int64_t mask, int64_t from, int64_t to,
                                            int64_t maxLag) noexcept
{
    constexpr double tinyEnergy = 1.0e-30;
    double mainEnergy = 0.0;
    for (auto k = from; k < to; ++k)
        mainEnergy += (double) main[k & mask] * main[k & mask];

    // The normalised correlation at each lag: its square is the share of the power the best gain explains.
    SidechainBleedPath best;
    for (int64_t lag = 1; lag <= maxLag; ++lag)
    {
        double cross = 0.0, energy = 0.0;
        for (auto k = from; k < to; ++k)
        {
            const double x = sidechain[(k - lag) & mask];
            cross += main[k & mask] * x;
            energy += x * x;
        }
        if (! (mainEnergy * energy > tinyEnergy))
            continue;
        const double explained = cross * cross / (mainEnergy * energy);
        if (explained > best.explained)
            best = { lag, cross / energy, explained };
    }
    return best;
}

void SidechainBleedPath::cancel (const float* main, const float* sidechain, float* out, int64_t mask, int64_t from,
                                 int64_t to) const noexcept
{
    for (auto k = from; k < to; ++k)
        out[k & mask] = (float) (main[k & mask] - gain * sidechain[(k - lag) & mask]);
}

} // namespace tamberlo
