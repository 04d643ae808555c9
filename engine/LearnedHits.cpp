#include "LearnedHits.h"

#include <algorithm>

namespace tamberlo
{

namespace
{
    // A level spread of 6 dB between learned hits weighs as much as the prior belief in a flat slope.
    constexpr double slopeShrinkDb2 = 36.0;
    constexpr float extrapolateDb = 12.0f;
}

Fingerprint shapeAtLevel (const LearnedHits& learned, float levelDb) noexcept
{
    Fingerprint shape {};
    if (learned.count == 0)
        return shape;

    double n = 0.0, sumLevel = 0.0, lowest = 1.0e9, highest = -1.0e9;
    std::array<double, numBands> sumBand {};
    learned.forEach ([&] (const LearnedHit& hit)
    {
        n += 1.0;
        sumLevel += hit.levelDb;
        lowest = std::min (lowest, (double) hit.levelDb);
        highest = std::max (highest, (double) hit.levelDb);
        for (size_t b = 0; b < sumBand.size(); ++b)
            sumBand[b] += hit.features[b];
    });

    const double meanLevel = sumLevel / n;
    double levelVariance = 0.0;
    std::array<double, numBands> covariance {};
    learned.forEach ([&] (const LearnedHit& hit)
    {
        const double dl = hit.levelDb - meanLevel;
        levelVariance += dl * dl;
        for (size_t b = 0; b < covariance.size(); ++b)
            covariance[b] += dl * ((double) hit.features[b] - sumBand[b] / n);
    });

    const double at = std::clamp ((double) levelDb, lowest - extrapolateDb, highest + extrapolateDb) - meanLevel;
    for (size_t b = 0; b < shape.size(); ++b)
    {
        const double slope = covariance[b] / (levelVariance + slopeShrinkDb2);
        shape[b] = (float) (sumBand[b] / n + slope * at);
    }
    return shape;
}

float closestSimilarity (const LearnedHits& learned, const Fingerprint& features) noexcept
{
    float closest = -1.0f;
    learned.forEach ([&] (const LearnedHit& hit) { closest = std::max (closest, similarity (features, hit.features)); });
    return closest;
}

} // namespace tamberlo
