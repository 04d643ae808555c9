/*
 * These tests cover the spectral fingerprint behind hit matching. The FFT's power spectrum is
 * checked against a direct DFT. The band tables are pinned to FFT bins from 40 Hz upward, and the
 * analysis window's shape is checked. Fingerprints are shown to be level-free shapes relative to
 * their own mean, with a 60 dB floor. Profile averaging and the dB-distance similarity measure are
 * tested, and the closest-learned-hit searches must agree exactly with a brute-force scan.
 */
#include "EngineHarness.h"

#include "engine/Fft.h"
#include "engine/Fingerprint.h"
#include "engine/BandAnalyser.h"
#include "engine/LearnedHits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tamberlo;
using namespace tamberlo::test;

namespace
{
    // Prepares a fresh analyser for each call, so no state carries over between fingerprints.
    Fingerprint fingerprintOf (const Signal& frame, double rate = 48000.0, int fftSize = 512, int preOnset = 32)
    {
        BandAnalyser analyser;
        analyser.prepare (rate, fftSize, preOnset);
        return analyser.computeFeatures (frame.data(), (int64_t) frame.size() - 1, 0);
    }

    // The kick starts at sample 32, which matches the pre-onset of 32, and carries a short noise
    // click at 30% of its amplitude. Scaling the amplitude scales the whole frame, so its shape
    // stays the same.
    Signal kickFrame (float amplitude, double frequency = 80.0)
    {
        auto frame = silence (512);
        addKick (frame, 32, 48000.0, amplitude, frequency, 0.02);
        addNoiseBurst (frame, 32, 48000.0, amplitude * 0.3f, 0.003);
        return frame;
    }
}

TEST (Fingerprint, theFftGivesTheSamePowerSpectrumAsADirectTransform)
{
    for (const int size : { 512, 1024 })
    {
        Signal input ((size_t) size);
        // 1234.5 Hz falls between bins, so on top of the noise its energy leaks across many bins,
        // which exercises the whole spectrum.
        addNoiseBurst (input, 0, 48000.0, 1.0f, 0.005, 7);
        addSine (input, 48000.0, 0.5f, 1234.5);

        Fft fft;
        fft.prepare (size);
        std::vector<float> power ((size_t) size / 2 + 1);
        fft.powerSpectrum (input.data(), power.data());

        double largest = 0.0;
        std::vector<double> direct (power.size());
        for (int k = 0; k <= size / 2; ++k)
        {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < size; ++i)
            {
                // A plain O(n²) DFT with double accumulators, used as the reference.
                const double x = -2.0 * 3.14159265358979323846 * k * i / size;
                re += input[(size_t) i] * std::cos (x);
                im += input[(size_t) i] * std::sin (x);
            }
            direct[(size_t) k] = re * re + im * im;
            largest = std::max (largest, direct[(size_t) k]);
        }

        // The tolerance mixes a fraction of the largest bin with a fraction of each bin's own
        // value, so weak bins are not held to an absolute error alone.
        for (int k = 0; k <= size / 2; ++k)
            ASSERT_NEAR (power[(size_t) k], direct[(size_t) k], 1e-5 * largest + 1e-4 * direct[(size_t) k])
                << "size " << size << " bin " << k;
    }
}

TEST (Fingerprint, bandTablesSpanFortyHertzToTheTopInLogSteps)
{
    struct Case { double rate; int band, start, end; float centre; };
    // The bin width is 93.75 Hz at both rates, because the FFT size doubles with the rate. An end
    // below the start marks a band narrower than a bin. Band 0's centre, 0.4834 bins (about 45.3
    // Hz), is the geometric mean of 40 and 51.3 Hz. Band 23 maps 12465–16000 Hz to bins 133–170.
    const Case cases[] {
        { 48000, 0, 1, 0, 0.4834f },    // 40.0–51.3 Hz: narrower than a bin
        { 48000, 3, 1, 1, -1 },         // bin 1 alone
        { 48000, 13, 11, 14, -1 },
        { 48000, 23, 133, 170, -1 },    // 12465–16000 Hz
        { 96000, 0, 1, 0, 0.4834f },    // same bin width as at 48 kHz
        { 96000, 13, 11, 14, -1 },
        { 96000, 23, 133, 170, -1 },
    };

    for (const auto c : cases)
    {
        BandAnalyser analyser;
        // FFT size and pre-onset are scaled by the engine's rate factor, so each rate is tested in
        // the configuration the engine uses.
        analyser.prepare (c.rate, 512 * TriggerEngine::rateFactorFor (c.rate), 32 * TriggerEngine::rateFactorFor (c.rate));
        SCOPED_TRACE (::testing::Message() << c.rate << " Hz, band " << c.band);
        EXPECT_EQ (analyser.bandStart[(size_t) c.band], c.start);
        EXPECT_EQ (analyser.bandEnd[(size_t) c.band], c.end);
        if (c.centre >= 0)
        {
            EXPECT_NEAR (analyser.bandCenter[(size_t) c.band], c.centre, 1e-3);
        }
    }

    struct Narrow { double rate; std::vector<int> bands; };
    // At 44.1 kHz the bins are narrower (about 86 Hz), so band 6 falls inside one bin in place of
    // band 5.
    for (const auto& n : { Narrow { 48000, { 0, 1, 2, 4, 5 } }, Narrow { 44100, { 0, 1, 2, 4, 6 } } })
    {
        BandAnalyser analyser;
        analyser.prepare (n.rate, 512, 32);
        std::vector<int> narrow;
        for (int b = 0; b < numBands; ++b)
            if (analyser.bandEnd[(size_t) b] < analyser.bandStart[(size_t) b])
                narrow.push_back (b);
        EXPECT_EQ (narrow, n.bands) << n.rate;
    }
}

TEST (Fingerprint, theWindowRisesAroundTheOnsetAndFallsToZeroAtTheEnd)
{
    BandAnalyser analyser;
    analyser.prepare (48000.0, 512, 32);
    // With 512 points and a pre-onset of 32, the window rises from 0 to 1 over samples 0–64, stays
    // at 1 through 383, then falls to 0 at 511.
    const auto& w = analyser.getWindow();
    EXPECT_EQ (w[0], 0.0f);
    EXPECT_NEAR (w[32], 0.5f, 1e-6);  // the detection point sits halfway up the rise
    EXPECT_EQ (w[64], 1.0f);
    EXPECT_EQ (w[383], 1.0f);
    EXPECT_NEAR (w[384], 1.0f, 1e-3);
    EXPECT_EQ (w[511], 0.0f);
}

TEST (Fingerprint, aFingerprintDescribesShapeNotLevel)
{
    // A tenfold amplitude ratio is 20 dB; every band must still match within 0.001 dB.
    const auto loud = fingerprintOf (kickFrame (0.8f));
    const auto soft = fingerprintOf (kickFrame (0.08f)); // 20 dB softer

    float sum = 0.0f;
    for (int b = 0; b < numBands; ++b)
    {
        EXPECT_NEAR (loud[(size_t) b], soft[(size_t) b], 1e-3) << "band " << b;
        sum += loud[(size_t) b];
    }
    // The mean is subtracted from every band, so the bands sum to zero.
    EXPECT_NEAR (sum, 0.0f, 1e-3);  // relative to its own mean
    EXPECT_FLOAT_EQ (similarity (loud, soft), 1.0f);

    // A different sound is further away than a louder copy of the same one.
    auto hat = silence (512);
    addNoiseBurst (hat, 32, 48000.0, 0.5f, 0.01, 3);
    EXPECT_LT (similarity (loud, fingerprintOf (hat)), 0.5f);
}

TEST (Fingerprint, nothingCountsFromMoreThanSixtyDecibelsBelowTheStrongestBand)
{
    auto tone = silence (512);
    addSine (tone, 48000.0, 1.0f, 1000.0);
    const auto f = fingerprintOf (tone);
    const float strongest = *std::max_element (f.begin(), f.end());
    const float weakest = *std::min_element (f.begin(), f.end());
    // A pure tone leaves most bands near nothing, so those bands are held at the floor 60 dB below
    // the strongest and the spread is exactly 60.
    EXPECT_NEAR (strongest - weakest, 60.0f, 1e-3);

    // Silence gives a flat, all-zero shape and no NaNs or infinities.
    for (const float v : fingerprintOf (silence (512)))
        EXPECT_EQ (v, 0.0f);  // silence: a flat shape
}

TEST (Fingerprint, profileMeanDividesTheSumsByTheCount)
{
    SoundProfile profile;
    // An empty profile (count 0) gives an all-zero mean.
    EXPECT_EQ (profileMean (profile), Fingerprint {});

    // Sums of 30 over a count of 3 give a mean of 10 per band, and −6 gives −2.
    profile.sum.fill (30.0f);
    profile.sum[5] = -6.0f;
    profile.count = 3;
    const auto mean = profileMean (profile);
    EXPECT_EQ (mean[0], 10.0f);
    EXPECT_EQ (mean[5], -2.0f);

    // Learning the mean adds it to the sums and bumps the count: 30 + 10 = 40, and the count goes
    // from 3 to 4.
    learn (profile, mean);
    EXPECT_EQ (profile.count, 4);
    EXPECT_EQ (profile.sum[0], 40.0f);
}

TEST (Fingerprint, similarityFallsWithTheRmsDifferenceInDecibels)
{
    struct Case { float rmsDb, expected; };
    // These pairs fit similarity = exp(−(rms/10)²). 10 dB gives e⁻¹ ≈ 0.368; 8.3255 dB gives
    // (0.83255)² ≈ ln 2, so 0.5; 30 dB gives e⁻⁹ ≈ 0.000123.
    const Case cases[] { { 0.0f, 1.0f }, { 8.3255461f, 0.5f }, { 10.0f, 0.36787944f }, { 30.0f, 0.00012341f } };

    Fingerprint a {};
    for (int b = 0; b < numBands; ++b)
        a[(size_t) b] = (float) (b % 5) - 2.0f;

    for (const auto c : cases)
    {
        auto b = a;
        // Every band moves by exactly rmsDb, so the RMS difference is rmsDb.
        for (int i = 0; i < numBands; ++i)
            b[(size_t) i] += (i % 2 == 0 ? c.rmsDb : -c.rmsDb); // every band c.rmsDb away
        EXPECT_NEAR (similarity (a, b), c.expected, 1e-6) << c.rmsDb;
    }
}

TEST (Fingerprint, theClosestLearnedHitIsFoundAmongNearTiesAsByComparingEveryHit)
{
    // Learned shapes around one that lies closest (first, last or inside a ring that has wrapped), some a
    // whisker from it (a few ulps, 1e-7 dB in a band), others far off: the closest one's similarity must be
    // exactly the largest of every hit's own.
    Fingerprint probe {};
    for (int b = 0; b < numBands; ++b)
        probe[(size_t) b] = 0.37f * (float) (b % 7) - 1.0f;

    struct Case { float offsetDb, tweakDb; int numHits, closestAt; };
    // Each case gives an offset scale, a tweak size, the hit count and the index of the closest
    // hit. With 80 hits the closest sits at 70.
    const Case cases[] { { 0.0f, 0.0f, 3, 0 }, { 2.5f, 1.0e-7f, 40, 39 }, { 6.0f, 3.0e-6f, 80, 70 },
                         { 40.0f, 1.0e-7f, 64, 0 }, { 0.5f, 0.0f, 64, 17 } };
    for (const auto c : cases)
    {
        LearnedHits learned;
        for (int i = 0; i < c.numHits; ++i)
        {
            LearnedHit hit { -30.0f + 0.25f * (float) i, 12.0f, probe };
            // The closest hit starts as the probe itself; the others sit 1×, 1.5× or 2× the offset
            // away, in alternating directions per band.
            const float offsetDb = i == c.closestAt ? 0.0f : c.offsetDb * (1.0f + 0.5f * (float) (i % 3));
            for (int b = 0; b < numBands; ++b)
                hit.features[(size_t) b] += (b % 2 == 0 ? offsetDb : -offsetDb);
            // The tiny per-hit tweaks make near ties that a search could break differently from a
            // scan of every hit.
            hit.features[(size_t) (i % numBands)] += c.tweakDb * (float) (i % 4);
            // Band 0 is nudged one ulp up or down on every hit, so even the closest hit is not
            // bit-identical to the probe.
            hit.features[0] = std::nextafter (hit.features[0], (i % 2 == 0 ? 100.0f : -100.0f));
            learned.add (hit);
        }

        Fingerprint slopes {};
        slopes.fill (0.05f);
        float largest = -1.0f, largestAtLevel = -1.0f;
        // Brute-force reference: visits every stored hit and takes the largest similarity, both as
        // stored and moved to −20 dB.
        learned.forEach ([&] (const LearnedHit& hit)
        {
            largest = std::max (largest, similarity (probe, hit.features));
            largestAtLevel = std::max (largestAtLevel, similarity (probe, shapeMovedToLevel (hit, -20.0f, slopes)));
        });
        // Exact equality is required, so the search must return the very same float as the scan.
        EXPECT_EQ (closestSimilarity (learned, probe), largest) << c.numHits << " hits, closest at " << c.closestAt;
        EXPECT_EQ (closestSimilarityAtLevel (learned, probe, -20.0f, slopes), largestAtLevel)
            << c.numHits << " hits, closest at " << c.closestAt;
    }
    // With nothing learned the result is −1, below any real similarity.
    EXPECT_EQ (closestSimilarity ({}, probe), -1.0f) << "nothing learned";
}
