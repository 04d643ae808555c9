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
    bool matchEnable = false;   // the sound match the fit is for; on whenever bleed is learned
};

/** The fit, or false when no target hit is learned.
    - Input range and threshold as the classic fit has them: the threshold 6 dB under the softest
      learned target hit, raised over any learned bleed that would pass the sound match as long as that
      bleed stays under every target hit.
    - Sensitivity: as high as the capped maximum allows, but so that every learned target hit still
      rises enough, and so that learned bleed which would pass the match and the threshold does not.
    - The sound match: on whenever bleed hits are learned, since they were learned to be told apart by
      their sound; the threshold and sensitivity are fitted for it. Otherwise as matchEnabled says.
    matchAmount is the sound match's amount. */
bool fitFromLearnedHits (const LearnedHits& target, const LearnedHits& bleed, bool matchEnabled, float matchAmount,
                         PreciseFit& fit) noexcept;

/** The similarity of a hit to the learned target as Precise judges it: to the drum's shape at the hit's
    level, or to its closest learned hit, whichever is closer. */
float targetSimilarity (const LearnedHits& target, const Fingerprint& features, float levelDb) noexcept;
/** The same with the target's level model already fitted. */
float targetSimilarity (const LearnedHits& target, const LevelModel& targetModel, const Fingerprint& features,
                        float levelDb) noexcept;

/** The similarity of a hit to the learned bleed as Precise judges it: to the closest learned bleed hit, as
    that hit would sound at the hit's level. Other drums darken with softer playing as the target does, so
    the target's learned change with level stands in for theirs; a soft bleed hit is then not taken for the
    target only because the target's shape was read at its level and the bleed's was not. */
float bleedSimilarity (const LearnedHits& target, const LearnedHits& bleed, const Fingerprint& features, float levelDb) noexcept;
/** The same with the target's level model already fitted. */
float bleedSimilarity (const LevelModel& targetModel, const LearnedHits& bleed, const Fingerprint& features, float levelDb) noexcept;

} // namespace tamberlo
