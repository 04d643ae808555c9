#pragma once

#include "engine/LearnedHits.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tamberlo
{

/** The learned hits in a saved state: one "HIT" child per hit, in the order learned, with its kind
    ("target" or "bleed"), level, rise and fingerprint, and the sidechain's level where one was heard; and
    per kind with a learned attack, one "ATTACK" child with its kind, sample rate, level and samples. */
juce::ValueTree learnedHitsToTree (const LearnedHits& target, const LearnedHits& bleed);

/** Reads what learnedHitsToTree wrote; a hit or attack with a missing or non-finite value is skipped,
    and each kind keeps at most its ring's capacity (the latest hits). A state without an attack loads
    with none. */
void learnedHitsFromTree (const juce::ValueTree& tree, LearnedHits& target, LearnedHits& bleed);

extern const juce::Identifier learnedHitsTag;

} // namespace tamberlo
