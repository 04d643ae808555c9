#pragma once

#include "SoundProfile.h"

#include <array>

namespace tamberlo
{

/** A hit's spectral shape: 24 band levels in dB relative to their own mean. */
using Fingerprint = std::array<float, numBands>;

/** The mean learned fingerprint of a profile; all zeros (a flat shape) when nothing is learned. */
Fingerprint profileMean (const SoundProfile& profile) noexcept;

/** How alike two shapes are, 0 … 1: exp(−(d/10)²) of their RMS difference d in dB,
    so 10 dB apart gives 1/e and about 8.33 dB apart gives one half. */
float similarity (const Fingerprint& a, const Fingerprint& b) noexcept;

/** The (d/10)² of similarity(), which is exp of its negative: among several shapes, the one with the least
    exponent is the most alike. */
double similarityExponent (const Fingerprint& a, const Fingerprint& b) noexcept;

/** Adds one fingerprint to a profile's sums. */
void learn (SoundProfile& profile, const Fingerprint& features) noexcept;

} // namespace tamberlo
