// The sidechain drum's bleed, predicted from the sidechain and taken out of the main mic's band.
#include "engine/SidechainBleedPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace tamberlo;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int64_t ringLength = 2048, mask = ringLength - 1, maxLag = 240;

    double sine (double hz, int64_t k, int64_t from) { return k >= from ? std::sin (2.0 * M_PI * hz * (double) (k - from) / rate) : 0.0; }

    /** A kick's boom on the sidechain from sample 600 on, a decaying 70 Hz sine over a little noise. */
    std::vector<float> sidechainKick()
    {
        std::vector<float> ring ((size_t) ringLength, 0.0f);
        for (int64_t k = 0; k < ringLength; ++k)
            ring[(size_t) k] = (float) (0.001 * std::sin (0.37 * (double) k * (double) k)
                                        + 0.8 * std::exp (-(double) (k - 600) / 400.0) * sine (70.0, k, 600));
        return ring;
    }

    SidechainBleedFinder finder()
    {
        SidechainBleedFinder f;
        f.prepare (rate, 512, maxLag);
        return f;
    }
}

TEST (SidechainBleedPath, findsTheBleedsDelayAndGainAndLeavesTheMainDrumsOwnStroke)
{
    // The main mic hears the kick 87 samples later at a third of its level, polarity inverted, over its own
    // noise; its own drum, a 160 Hz tom ten times softer than that bleed, starts at sample 800.
    const auto sidechain = sidechainKick();
    std::vector<float> main ((size_t) ringLength, 0.0f), left ((size_t) ringLength, 0.0f);
    const auto own = [] (int64_t k) { return 0.001 * std::sin (0.91 * (double) k * (double) k) + 0.03 * sine (160.0, k, 800); };
    for (int64_t k = 0; k < ringLength; ++k)
        main[(size_t) k] = (float) (own (k) - (k >= 87 ? 0.3 * sidechain[(size_t) (k - 87)] : 0.0));

    const auto path = finder().find (main.data(), sidechain.data(), mask, 690, 800);
    EXPECT_EQ (path.lag, 87);
    EXPECT_NEAR (path.gain, -0.3, 0.001);
    EXPECT_GT (path.explained, 0.99);

    // What is left is the main mic's own, to within a fraction of a percent of the bleed's 0.24 peak.
    path.cancel (main.data(), sidechain.data(), left.data(), mask, 500, 1200);
    for (int64_t k = 500; k < 1200; ++k)
        ASSERT_NEAR (left[(size_t) k], own (k), 0.001) << "at " << k;
}

TEST (SidechainBleedPath, explainsLittleOfASignalTheSidechainDidNotHear)
{
    const auto sidechain = sidechainKick();
    std::vector<float> main ((size_t) ringLength, 0.0f);
    for (int64_t k = 0; k < ringLength; ++k)
        main[(size_t) k] = (float) (0.001 * std::sin (0.91 * (double) k * (double) k) + sine (1000.0, k, 690));
    EXPECT_LT (finder().find (main.data(), sidechain.data(), mask, 690, 800).explained, 0.5);
}
