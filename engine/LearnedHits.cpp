/*
 * Fits, per band, a least-squares line of the learned hits' band values against their levels, and
 * reads that line, or single hits shifted along given slopes, at a wanted level. levelModel walks
 * the ring twice: first for the means and the level range, then for the level variance and the
 * covariances, which need those means. Each slope is the covariance over the variance plus a fixed
 * shrink, and every read clamps the level to learnedLevelReachDb beyond the fitted range. The
 * similarity functions turn each hit into a similarity exponent and keep the largest
 * exp(-exponent) among those nearest the least.
 */
#include "LearnedHits.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamberlo
{

namespace
{
    // A level spread of 6 dB between learned hits weighs as much as the prior belief in a flat slope.
    constexpr double slopeShrinkDb2 = 36.0;

    /** The largest similarity of shapes given by their similarity exponents, -1 with none. Only the
        exponents next to the least are raised: one more than 1e-12 above it gives an exp smaller by far
        more than its rounding, and so no larger similarity. */
    float largestSimilarity (const double* exponents, int32_t count) noexcept
    {
        // With count zero neither loop runs and -1 is returned.
        double least = std::numeric_limits<double>::infinity();
        for (int32_t i = 0; i < count; ++i)
            least = std::min (least, exponents[i]);

        float largest = -1.0f;
        for (int32_t i = 0; i < count; ++i)
            if (exponents[i] <= least + 1.0e-12)
                largest = std::max (largest, (float) std::exp (-exponents[i]));
        return largest;
    }
}

LevelModel levelModel (const LearnedHits& learned) noexcept
{
    LevelModel line;
    double n = 0.0, sumLevel = 0.0;
    // Sentinels far outside any level, so the first hit replaces both.
    line.lowest = 1.0e9;
    line.highest = -1.0e9;
    learned.forEach ([&] (const LearnedHit& hit)
    {
        n += 1.0;
        sumLevel += hit.levelDb;
        line.lowest = std::min (line.lowest, (double) hit.levelDb);
        line.highest = std::max (line.highest, (double) hit.levelDb);
        for (size_t b = 0; b < line.mean.size(); ++b)
            line.mean[b] += hit.features[b];
    });
    line.count = learned.count;
    // With no hits lowest and highest keep their sentinels; every reader checks count first and
    // never uses them.
    if (learned.count == 0)
        return line;
    line.meanLevel = sumLevel / n;
    for (auto& value : line.mean)
        value /= n;

    // A second pass, because the deviations need the means from the first.
    double levelVariance = 0.0;
    std::array<double, numBands> covariance {};
    learned.forEach ([&] (const LearnedHit& hit)
    {
        const double dl = hit.levelDb - line.meanLevel;
        levelVariance += dl * dl;
        for (size_t b = 0; b < covariance.size(); ++b)
            covariance[b] += dl * ((double) hit.features[b] - line.mean[b]);
    });
    for (size_t b = 0; b < line.slope.size(); ++b)
        line.slope[b] = covariance[b] / (levelVariance + slopeShrinkDb2);
    return line;
}

Fingerprint shapeAtLevel (const LevelModel& model, float levelDb) noexcept
{
    Fingerprint shape {};
    if (model.count == 0)
        return shape;

    // at is the offset from the mean level after clamping: fitted from -30 to -10 dB, a level of
    // -60 is read as -42.
    const double at = std::clamp ((double) levelDb, model.lowest - learnedLevelReachDb, model.highest + learnedLevelReachDb) - model.meanLevel;
    for (size_t b = 0; b < shape.size(); ++b)
        shape[b] = (float) (model.mean[b] + model.slope[b] * at);
    return shape;
}

bool withinLearnedReach (const LevelModel& model, float levelDb) noexcept
{
    // The same bounds as the clamp in shapeAtLevel, so inside them the line is read unclamped.
    return model.count > 0 && levelDb >= model.lowest - learnedLevelReachDb && levelDb <= model.highest + learnedLevelReachDb;
}

Fingerprint shapeAtLevel (const LearnedHits& learned, float levelDb) noexcept
{
    // Refits on every call; the LevelModel overload lets one fit serve many levels.
    return shapeAtLevel (levelModel (learned), levelDb);
}

Fingerprint levelSlopes (const LevelModel& model) noexcept
{
    Fingerprint slopes {};
    if (model.count == 0)
        return slopes;
    for (size_t b = 0; b < slopes.size(); ++b)
        slopes[b] = (float) model.slope[b];
    return slopes;
}

Fingerprint levelSlopes (const LearnedHits& learned) noexcept
{
    return levelSlopes (levelModel (learned));
}

Fingerprint shapeMovedToLevel (const LearnedHit& hit, float levelDb, const Fingerprint& slopes) noexcept
{
    // Example: a hit at -6 dB moved to -30 dB shifts by -24, clamped to -12.
    const float shift = std::clamp (levelDb - hit.levelDb, -learnedLevelReachDb, learnedLevelReachDb);
    Fingerprint moved;
    for (size_t b = 0; b < moved.size(); ++b)
        moved[b] = hit.features[b] + slopes[b] * shift;
    return moved;
}

float closestSimilarityAtLevel (const LearnedHits& learned, const Fingerprint& features, float levelDb,
                                const Fingerprint& slopes) noexcept
{
    // count stays within capacity, since forEach visits at most count entries and count never
    // exceeds capacity.
    std::array<double, LearnedHits::capacity> exponents;
    int32_t count = 0;
    learned.forEach ([&] (const LearnedHit& hit)
        { exponents[(size_t) count++] = similarityExponent (features, shapeMovedToLevel (hit, levelDb, slopes)); });
    return largestSimilarity (exponents.data(), count);
}

float closestSimilarity (const LearnedHits& learned, const Fingerprint& features) noexcept
{
    std::array<double, LearnedHits::capacity> exponents;
    int32_t count = 0;
    learned.forEach ([&] (const LearnedHit& hit) { exponents[(size_t) count++] = similarityExponent (features, hit.features); });
    return largestSimilarity (exponents.data(), count);
}

} // namespace tamberlo
