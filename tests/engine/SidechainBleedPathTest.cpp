// The sidechain drum's bleed, predicted from the sidechain and taken out of the main mic's band.
#include "engine/SidechainBleedPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace tamberlo;

namespace
{
    constexpr int64_t ringLength = 1024, mask = ringLength - 1;

    /** A kick's boom on the sidechain from sample 100 on: a decaying 70 Hz sine, with a little noise before. */
    std::vector<float> sidechainKick()
    {
        std::vector<float> ring ((size_t) ringLength, 0.0f);
        for (int64_t k = 0; k < ringLength; ++k)
        {
            const double n = (double) (k - 100);
            ring[(size_t) k] = (float) (0.001 * std::sin (0.37 * (double) k * (double) k)
                                        + (n >= 0.0 ? 0.8 * std::exp (-n / 400.0) * std::sin (2.0 * M_PI * 70.0 * n / 48000.0) : 0.0));
        }
        return ring;
    }
}

TEST (SidechainBleedPath, findsTheBleedsDelayAndGainAndLeavesTheMainDrumsOwnStroke)
{
    // The main mic hears the kick 87 samples later at a third of its level, polarity inverted, and its own
    // drum, a 160 Hz tom ten times softer than that bleed, from sample 300 on.
    const auto sidechain = sidechainKick();
    std::vector<float> main ((size_t) ringLength, 0.0f), left ((size_t) ringLength, 0.0f);
    for (int64_t k = 87; k < ringLength; ++k)
        main[(size_t) k] = -0.3f * sidechain[(size_t) (k - 87)];
    for (int64_t k = 300; k < ringLength; ++k)
        main[(size_t) k] += (float) (0.03 * std::sin (2.0 * M_PI * 160.0 * (double) (k - 300) / 48000.0));

    const auto path = SidechainBleedPath::fit (main.data(), sidechain.data(), mask, 190, 290, 240);
    EXPECT_EQ (path.lag, 87);
    EXPECT_NEAR (path.gain, -0.3, 0.01);
    EXPECT_GT (path.explained, 0.99);

    path.cancel (main.data(), sidechain.data(), left.data(), mask, 190, 600);
    for (int64_t k = 190; k < 600; ++k)
    {
        const double tom = k >= 300 ? 0.03 * std::sin (2.0 * M_PI * 160.0 * (double) (k - 300) / 48000.0) : 0.0;
        ASSERT_NEAR (left[(size_t) k], tom, 1.0e-5) << "at " << k;
    }
}

TEST (SidechainBleedPath, explainsLittleOfASignalTheSidechainDidNotHear)
{
    const auto sidechain = sidechainKick();
    std::vector<float> main ((size_t) ringLength, 0.0f);
    for (int64_t k = 0; k < ringLength; ++k)
        main[(size_t) k] = (float) std::sin (2.0 * M_PI * 1000.0 * (double) k / 48000.0);
    EXPECT_LT (SidechainBleedPath::fit (main.data(), sidechain.data(), mask, 400, 500, 240).explained, 0.5);
}
