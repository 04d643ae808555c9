#include "PreciseFit.h"
#include "Conversions.h"

#include <algorithm>

namespace tamberlo
{

namespace
{
    // The fit never asks for less than an 8.6 dB rise (sensitivity 60): below that, a drum's own swell
    // and the bleed riding on its tail start to count as strokes.
    constexpr float sensitivityCap = 60.0f;
    constexpr float riseMarginDb = 1.0f, levelMarginDb = 1.0f;

    /** Whether a learned bleed hit would pass the sound match against the target (and the other bleed). */
    bool passesMatch (const LearnedHits& target, const LearnedHits& bleed, int32_t index, bool matchEnabled,
                      float matchAmount) noexcept
    {
        if (! matchEnabled)
            return true;

        const auto& hit = bleed.hits[(size_t) index];
        const float toTarget = targetSimilarity (target, hit.features, hit.levelDb);
        // Judged against the other learned bleed: a new hit of this drum meets the ones learned before it.
        auto others = bleed;
        others.hits[(size_t) index] = others.hits[(size_t) (others.count - 1)];
        --others.count;
        others.next = others.count;
        const float toOtherBleed = bleedSimilarity (target, others, hit.features, hit.levelDb);
        return toTarget * 100.0f >= matchAmount && toTarget >= toOtherBleed;
    }
}

float targetSimilarity (const LearnedHits& target, const LevelModel& targetModel, const Fingerprint& features,
                        float levelDb) noexcept
{
    return std::max (similarity (features, shapeAtLevel (targetModel, levelDb)), closestSimilarity (target, features));
}

float targetSimilarity (const LearnedHits& target, const Fingerprint& features, float levelDb) noexcept
{
    return targetSimilarity (target, levelModel (target), features, levelDb);
}

float bleedSimilarity (const LevelModel& targetModel, const LearnedHits& bleed, const Fingerprint& features, float levelDb) noexcept
{
    return closestSimilarityAtLevel (bleed, features, levelDb, levelSlopes (targetModel));
}

float bleedSimilarity (const LearnedHits& target, const LearnedHits& bleed, const Fingerprint& features, float levelDb) noexcept
{
    return bleedSimilarity (levelModel (target), bleed, features, levelDb);
}

bool fitFromLearnedHits (const LearnedHits& target, const LearnedHits& bleed, bool matchEnabled, float matchAmount,
                         PreciseFit& fit) noexcept
{
    if (target.count == 0)
        return false;

    fit.matchEnable = matchEnabled || bleed.count > 0;
    matchEnabled = fit.matchEnable;

    float softest = 1000.0f, loudest = -1000.0f, leastRise = 1000.0f;
    target.forEach ([&] (const LearnedHit& hit)
    {
        softest = std::min (softest, hit.levelDb);
        loudest = std::max (loudest, hit.levelDb);
        leastRise = std::min (leastRise, hit.riseDb);
    });

    fit.inLow = softest - 1.0f;
    fit.inHigh = std::max (softest + 3.0f, loudest);
    fit.threshold = softest - 6.0f;

    // Bleed that sounds like the target is kept out by level where it is quieter than every target hit.
    for (int32_t i = 0; i < bleed.count; ++i)
    {
        const auto& hit = bleed.hits[(size_t) i];
        if (hit.levelDb + levelMarginDb < softest && hit.levelDb >= fit.threshold
            && passesMatch (target, bleed, i, matchEnabled, matchAmount))
            fit.threshold = hit.levelDb + 0.5f * levelMarginDb;
    }

    // As sharp as the cap allows, but asking more rise than any bleed that would still trigger had, as
    // long as every target hit rose further than that.
    float onsetDb = onsetDbForSensitivity (sensitivityCap);
    for (int32_t i = 0; i < bleed.count; ++i)
    {
        const auto& hit = bleed.hits[(size_t) i];
        const float above = hit.riseDb + riseMarginDb;
        if (hit.levelDb > fit.threshold && above > onsetDb && above <= leastRise - riseMarginDb
            && passesMatch (target, bleed, i, matchEnabled, matchAmount))
            onsetDb = above;
    }
    fit.sensitivity = std::min (sensitivityForOnsetDb (onsetDb), sensitivityCap);
    return true;
}

} // namespace tamberlo
