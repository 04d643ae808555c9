#pragma once

#include "LearnedHits.h"

namespace tamberlo
{

/** What AUTO-FIT sets in Precise, from the learned target and bleed hits alone. */
struct PreciseFit
{
    float threshold = -30.0f;   // dB
    float inLow = -40.0f;       // dB
    float inHigh = -6.0f;       // dB
    float sensitivity = 50.0f;  // percent
};

/** The fit, or false when no target hit is learned.
    - Input range and threshold as the classic fit has them: the threshold 6 dB under the softest
      learned target hit, raised over any learned bleed that would pass the sound match as long as that
      bleed stays under every target hit.
    - Sensitivity: as high as the capped maximum allows, but so that every learned target hit still
      rises enough, and so that learned bleed which would pass the match and the threshold does not.
    matchEnabled and matchAmount are the sound-match settings the fit is for. */
bool fitFromLearnedHits (const LearnedHits& target, const LearnedHits& bleed, bool matchEnabled, float matchAmount,
                         PreciseFit& fit) noexcept;

/** The similarity of a hit to the learned target as Precise judges it: to the drum's shape at the hit's
    level, or to its closest learned hit, whichever is closer. */
float targetSimilarity (const LearnedHits& target, const Fingerprint& features, float levelDb) noexcept;

} // namespace tamberlo
