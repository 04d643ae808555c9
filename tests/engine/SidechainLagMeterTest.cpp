/*
 * Tests that SidechainLagMeter measures how late a sidechain signal arrives, using synthetic kick
 * and snare mic recordings from the test support. Each recording is built with a chosen wiring
 * delay for every hit. The helper feeds a recording to a fresh meter block by block and reads
 * getSteadyLag(). The cases cover exact lags, delays too small to count, too few or disagreeing
 * hits, and different host block sizes.
 */
#include "engine/SidechainLagMeter.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tamberlo;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int acousticDelay = test::snareBleedDelay;

    // The final block is shorter when the length is not a multiple of blockSize. A new meter for
    // each call keeps state from leaking between cases.
    int measure (const test::KickAndSnareMics& r, int blockSize = 512)
    {
        SidechainLagMeter meter;
        meter.prepare (rate);
        for (size_t start = 0; start < r.kickMic.size(); start += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, r.kickMic.size() - start);
            meter.process (r.kickMic.data() + start, r.snareMic.data() + start, n);
        }
        return meter.getSteadyLag();
    }
}

TEST (SidechainLagMeter, aSteadilyLateSidechainIsMeasuredToTheSample)
{
    struct Case { int wiringDelay; int expectedLag; };
    // The expected lag is the wiring delay minus the acoustic delay already in the bleed. A
    // sidechain that is early, or only 60 samples late, reads as 0.
    const Case cases[] {
        { 768, 768 - acousticDelay },   // through a host's latency compensation at 48 kHz
        { 1536, 1536 - acousticDelay }, // at 96 kHz
        { 0, 0 },                       // in time: the sidechain is ahead by the acoustic delay
        { 60, 0 },                      // a quarter of a millisecond behind is no miswiring
    };
    for (const auto& c : cases)
        EXPECT_EQ (measure (test::kickAndSnareMics (8, [&] (int) { return c.wiringDelay; })), c.expectedLag) << "wired " << c.wiringDelay << " late";
}

TEST (SidechainLagMeter, nothingIsSteadyWithoutEnoughAgreeingHits)
{
    EXPECT_EQ (measure (test::kickAndSnareMics (3, [] (int) { return 768; })), 0) << "three hits are too few";
    // The delay grows by 211 samples per hit, so no two hits agree on one lag.
    EXPECT_EQ (measure (test::kickAndSnareMics (8, [] (int i) { return 300 + 211 * i; })), 0) << "a lag that wanders is no lag";
}

TEST (SidechainLagMeter, theHostsBlockSizeDoesNotMatter)
{
    const auto recording = test::kickAndSnareMics (8, [] (int) { return 768; });
    // Sizes from 1 to 4096, including the odd 333, must give the same lag, so the meter has to
    // carry its state across calls.
    for (const int blockSize : { 1, 64, 333, 4096 })
        EXPECT_EQ (measure (recording, blockSize), 768 - acousticDelay) << "blocks of " << blockSize;
}
