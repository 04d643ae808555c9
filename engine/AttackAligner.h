#pragma once

#include "AttackTemplate.h"
#include "OnsetLocator.h"

#include <cstdint>
#include <vector>

namespace tamberlo
{

/** Places a stroke on the start of the drum's own learned attack.

    A fast repeat on a loud boom may begin with a slow swell and no click: nothing in it changes sharply
    before its body rises, so the change-point search places it on the body, a few milliseconds late. The
    drum's learned attack is the shape such a stroke takes from its first sample into its body. Where the
    take, from some sample on, looks like that shape (both passed through one short linear predictor fitted
    to the milliseconds before the search, so that the ringing under the stroke drops out and the stroke's
    fresh part remains), the stroke began at that sample. Long enough to reach into the body, the template
    fits at one place only; a short one (the attack alone) fits the ringing as well as the stroke. */
class AttackAligner
{
public:
    /** Sizes the work buffers for searches over up to maxSearch samples; allocates. */
    void prepare (double sampleRate, int64_t maxSearch);

    /** How much of a learned hit the template keeps at this rate, in samples. */
    static int32_t templateLengthAt (double sampleRate) noexcept;
    /** The least of the template that still fits at one place only, in samples: its first 4 ms, by which a
        stroke's body has risen (a kick's boom within 2-4 ms). */
    static int32_t shortestLengthAt (double sampleRate) noexcept;

    /** The start in [earliest, latest] where the template's first `length` samples (all of it by default)
        fit the ring best, when they fit well there; otherwise latest. The ring must hold the samples from
        earliest minus the predictor's span to latest plus that length. */
    int64_t align (const float* ring, int64_t mask, int64_t earliest, int64_t latest,
                   const AttackTemplate& attack, int64_t length = AttackTemplate::capacity) const noexcept;

private:
    int64_t maxSearch = 0, predictorSpan = 0;
    mutable std::vector<double> line, error, errorEnergy, templateLine, templateError;
};

} // namespace tamberlo
