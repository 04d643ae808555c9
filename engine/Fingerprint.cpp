/*
 * Keeps per-band sums of learned fingerprints and compares spectral shapes by their RMS difference
 * in dB.
 */
#include "Fingerprint.h"

#include <cmath>

namespace tamberlo
{

Fingerprint profileMean (const SoundProfile& profile) noexcept
{
    Fingerprint mean {};
    // With nothing learned the mean stays all zeros, and the division by a zero count is never
    // reached.
    if (profile.count > 0)
        for (size_t i = 0; i < mean.size(); ++i)
            mean[i] = profile.sum[i] / (float) profile.count;
    return mean;
}

float similarity (const Fingerprint& a, const Fingerprint& b) noexcept
{
    return (float) std::exp (-similarityExponent (a, b));
}

double similarityExponent (const Fingerprint& a, const Fingerprint& b) noexcept
{
    double sumOfSquares = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const double d = (double) a[i] - (double) b[i];
        sumOfSquares += d * d;
    }
    // The RMS is taken over numBands bands. For example, every band 10 dB apart gives an rms of 10
    // and an exponent of 1.
    const double rms = std::sqrt (sumOfSquares / (double) numBands);
    return (rms / 10.0) * (rms / 10.0);
}

void learn (SoundProfile& profile, const Fingerprint& features) noexcept
{
    for (size_t i = 0; i < features.size(); ++i)
        profile.sum[i] += features[i];
    ++profile.count;
}

} // namespace tamberlo
