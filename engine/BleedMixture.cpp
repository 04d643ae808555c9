#include "BleedMixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamberlo
{

namespace
{
    using BandPowers = std::array<float, numBands>;

    // Mixing ratios from -30 to +30 dB in 5 dB steps, the best one then refined by 2.5 dB either way.
    constexpr float stepDb = 5.0f, widestDb = 30.0f;
    // The pairs: each of the two closest bleed hits with each of the eight closest.
    constexpr size_t firstOfPair = 2, secondOfPair = 8;

    BandPowers toPower (const Fingerprint& shape) noexcept
    {
        BandPowers power {};
        for (size_t b = 0; b < power.size(); ++b)
            power[b] = std::pow (10.0f, 0.1f * shape[b]);
        return power;
    }

    // 10 / ln 10: the mixture's band levels in dB from the natural logarithm, which costs a fraction of
    // log10 here, where a hit may weigh some 300 mixtures of 24 bands.
    constexpr float decibelsPerNeper = 4.3429448f;

    /** similarityExponent() of the hit and a + gain * b, read as the analyser reads a frame: dB, mean removed. */
    double mixtureExponent (const Fingerprint& features, const BandPowers& a, const BandPowers& b, float gain) noexcept
    {
        Fingerprint shape {};
        float sum = 0.0f;
        for (size_t i = 0; i < shape.size(); ++i)
        {
            shape[i] = decibelsPerNeper * std::log (a[i] + gain * b[i] + 1.0e-12f);
            sum += shape[i];
        }
        for (auto& value : shape)
            value -= sum / (float) numBands;
        return similarityExponent (features, shape);
    }

    /** The mixture of a and b, b scaled from -30 to +30 dB, that sounds most like the hit. The mixtures are
        compared by their similarities' exponents; only the best one's similarity is taken. */
    Mixture bestMixture (const Fingerprint& features, const BandPowers& a, const BandPowers& b) noexcept
    {
        auto leastExponent = std::numeric_limits<double>::infinity();
        float bestDb = 0.0f;
        const auto tryRatio = [&] (float db)
        {
            const auto exponent = mixtureExponent (features, a, b, std::pow (10.0f, 0.1f * db));
            if (exponent < leastExponent)
            {
                leastExponent = exponent;
                bestDb = db;
            }
        };
        for (float db = -widestDb; db <= widestDb; db += stepDb)
            tryRatio (db);
        const auto coarse = bestDb;
        for (const float db : { coarse - 0.5f * stepDb, coarse + 0.5f * stepDb })
            tryRatio (db);
        if (! (leastExponent < std::numeric_limits<double>::infinity()))
            return {};  // no mixture compares (NaN in the hit's shape)
        return { (float) std::exp (-leastExponent), bestDb };
    }

    /** The power spectra of the learned bleed hits most alike to the hit, most alike first, each moved to
        levelDb along slopes; returns how many. */
    size_t closestBleedPowers (const LearnedHits& bleed, const Fingerprint& features, float levelDb,
                               const Fingerprint& slopes, std::array<BandPowers, secondOfPair>& powers) noexcept
    {
        // The lower slot first among equals; a shape that compares with nothing (NaN) last, so that the
        // ordering stays strict.
        struct Candidate
        {
            float closeness;
            int32_t index;
        };
        std::array<Candidate, LearnedHits::capacity> candidates;
        for (int32_t i = 0; i < bleed.count; ++i)
        {
            const float closeness = similarity (features, bleed.hits[(size_t) i].features);
            candidates[(size_t) i] = { std::isnan (closeness) ? -2.0f : closeness, i };
        }
        const auto found = std::min ((size_t) bleed.count, secondOfPair);
        std::partial_sort (candidates.begin(), candidates.begin() + (std::ptrdiff_t) found, candidates.begin() + bleed.count,
                           [] (const Candidate& a, const Candidate& b)
                           { return a.closeness > b.closeness || (! (b.closeness > a.closeness) && a.index < b.index); });

        for (size_t k = 0; k < found; ++k)
            powers[k] = toPower (shapeMovedToLevel (bleed.hits[(size_t) candidates[k].index], levelDb, slopes));
        return found;
    }
}

float closestBleedPairSimilarity (const LearnedHits& bleed, const Fingerprint& features, float levelDb,
                                  const Fingerprint& slopes) noexcept
{
    if (bleed.count < 2)
        return -1.0f;

    std::array<BandPowers, secondOfPair> powers;
    const auto found = closestBleedPowers (bleed, features, levelDb, slopes, powers);
    float best = -1.0f;
    for (size_t a = 0; a < std::min (found, firstOfPair); ++a)
        for (size_t b = a + 1; b < found; ++b)
            best = std::max (best, bestMixture (features, powers[a], powers[b]).similarity);
    return best;
}

Mixture closestDrumWithBleed (const Fingerprint& drumShape, const LearnedHits& bleed, const Fingerprint& features,
                              float levelDb, const Fingerprint& slopes) noexcept
{
    std::array<BandPowers, secondOfPair> powers;
    const auto found = closestBleedPowers (bleed, features, levelDb, slopes, powers);
    const auto drum = toPower (drumShape);
    Mixture best;
    for (size_t k = 0; k < found; ++k)
    {
        const auto mixture = bestMixture (features, drum, powers[k]);
        if (mixture.similarity > best.similarity)
            best = mixture;
    }
    return best;
}

} // namespace tamberlo
