#pragma once

#include "LearnedHits.h"

namespace tamberlo
{

/** Two sounds mixed in power: how alike the hit is to the mixture, and the level of the second sound over the
    first's (both as shapes, mean removed). */
struct Mixture
{
    float similarity = -1.0f;
    float secondOverFirstDb = 0.0f;
};

/** How alike a hit is to two of the learned bleed hits sounding together (mixed in power at the ratio that
    fits best, the hit's closest learned bleed hits with the next closest ones): bleed often comes from two
    drums at once, a kick with a crash, whose mixture sounds like neither alone and may then sound more like
    the drum than like either. Each bleed hit is first moved to levelDb along `slopes` (at most 12 dB), as
    the single closest bleed hit is. -1 with fewer than two bleed hits. Fixed work, nothing allocated. */
float closestBleedPairSimilarity (const LearnedHits& bleed, const Fingerprint& features, float levelDb,
                                  const Fingerprint& slopes) noexcept;

/** The mixture of the drum (drumShape, as expected at the hit's level) with one of the hit's closest learned
    bleed hits (moved to levelDb as above) that sounds most like the hit. A similarity of -1 with no bleed
    learned. Fixed work, nothing allocated. */
Mixture closestDrumWithBleed (const Fingerprint& drumShape, const LearnedHits& bleed, const Fingerprint& features,
                              float levelDb, const Fingerprint& slopes) noexcept;

} // namespace tamberlo
