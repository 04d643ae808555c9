#include "engine/BleedMixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamberlo;

namespace
{
    /** A shape as the analyser gives it: dB per band, mean removed. */
    Fingerprint shapeOf (const std::array<double, numBands>& power)
    {
        Fingerprint shape {};
        double sum = 0.0;
        for (size_t b = 0; b < shape.size(); ++b)
            sum += (shape[b] = (float) (10.0 * std::log10 (power[b])));
        for (auto& value : shape)
            value -= (float) (sum / numBands);
        return shape;
    }

    /** A drum whose power falls (or rises) by `slopeDb` per band from band `centre`. */
    std::array<double, numBands> drum (int centre, double slopeDb)
    {
        std::array<double, numBands> power {};
        for (int b = 0; b < numBands; ++b)
            power[(size_t) b] = std::pow (10.0, -0.1 * slopeDb * std::abs (b - centre));
        return power;
    }
}

TEST (BleedMixture, twoLearnedBleedSoundsTogetherAreHeardAsBleedWhereNeitherAloneIs)
{
    const auto kick = drum (2, 3.0), crash = drum (20, 2.0);
    std::array<double, numBands> together {};
    for (size_t b = 0; b < together.size(); ++b)
        together[b] = kick[b] + 0.5 * crash[b];
    const auto hit = shapeOf (together);
    const auto tom = shapeOf (drum (9, 1.0));  // a broad drum, halfway between them

    LearnedHits bleed;
    bleed.add ({ -20.0f, 10.0f, shapeOf (kick) });
    bleed.add ({ -20.0f, 10.0f, shapeOf (crash) });

    // The fault this guards against: alone, each bleed sound is further from the hit than the drum is.
    ASSERT_GT (similarity (hit, tom), similarity (hit, shapeOf (kick)));
    ASSERT_GT (similarity (hit, tom), similarity (hit, shapeOf (crash)));
    EXPECT_GT (closestBleedPairSimilarity (bleed, hit, -20.0f, {}), 0.99f);
    EXPECT_GT (closestBleedPairSimilarity (bleed, hit, -20.0f, {}), similarity (hit, tom));

    // The drum itself is no mixture of them.
    EXPECT_LT (closestBleedPairSimilarity (bleed, tom, -20.0f, {}), 0.9f);
}

TEST (BleedMixture, needsTwoLearnedBleedHits)
{
    LearnedHits bleed;
    EXPECT_EQ (closestBleedPairSimilarity (bleed, Fingerprint {}, -20.0f, {}), -1.0f);
    bleed.add ({ -20.0f, 10.0f, Fingerprint {} });
    EXPECT_EQ (closestBleedPairSimilarity (bleed, Fingerprint {}, -20.0f, {}), -1.0f);
}

TEST (BleedMixture, theDrumWithOneBleedSoundIsFoundAtItsMixingRatio)
{
    const auto tomShape = shapeOf (drum (6, 2.0)), rideShape = shapeOf (drum (20, 1.0));
    LearnedHits bleed;
    bleed.add ({ -20.0f, 10.0f, shapeOf (drum (1, 3.0)) });
    bleed.add ({ -20.0f, 10.0f, rideShape });

    // Shapes have their mean removed, so a ratio reads as the difference of their mean band levels.
    const auto power = [] (const Fingerprint& shape, size_t b) { return std::pow (10.0, 0.1 * shape[b]); };
    for (const double rideOverTomDb : { -10.0, 0.0, 10.0 })
    {
        SCOPED_TRACE (rideOverTomDb);
        std::array<double, numBands> together {};
        for (size_t b = 0; b < together.size(); ++b)
            together[b] = power (tomShape, b) + std::pow (10.0, 0.1 * rideOverTomDb) * power (rideShape, b);
        const auto mixture = closestDrumWithBleed (tomShape, bleed, shapeOf (together), -20.0f, {});
        EXPECT_GT (mixture.similarity, 0.99f);
        EXPECT_NEAR (mixture.secondOverFirstDb, rideOverTomDb, 2.5f);
    }
    EXPECT_EQ (closestDrumWithBleed (tomShape, LearnedHits {}, tomShape, -20.0f, {}).similarity, -1.0f);
}
