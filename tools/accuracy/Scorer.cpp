/*
 * Scores one case's detected notes against its truth strokes. scoreCase pairs strokes and notes
 * one-to-one within each tolerance of tolerancesMs, counting matches overall and, per stroke kind,
 * within 2 and 5 ms. It then pairs once more within timingWindowMs to collect signed timing
 * errors, each matched stroke's hidden time, the median and 95th percentile of absolute error, and
 * the rank correlation of intended against sent velocity. Pairing is greedy on smallest absolute
 * error, so each stroke and each note joins at most one pair.
 */
#include "Scorer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tamberlo::accuracy
{

namespace
{
    // Ranks start at 1 and tied values share the mean of their ranks: {3, 1, 3} ranks as {2.5, 1,
    // 2.5}.
    std::vector<double> ranks (const std::vector<double>& values)
    {
        std::vector<size_t> order (values.size());
        std::iota (order.begin(), order.end(), (size_t) 0);
        std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return values[a] < values[b]; });

        std::vector<double> result (values.size());
        for (size_t i = 0; i < order.size();)
        {
            size_t j = i;
            while (j + 1 < order.size() && juce::exactlyEqual (values[order[j + 1]], values[order[i]]))
                ++j;
            const double shared = 0.5 * (double) (i + j) + 1.0;
            for (size_t k = i; k <= j; ++k)
                result[order[k]] = shared;
            i = j + 1;
        }
        return result;
    }

    int64_t samplesOf (double ms, double sampleRate)
    {
        // The tiny epsilon keeps a product meant to be whole, such as 5 ms at 48000 Hz = 240
        // samples, from flooring to one less through rounding error; 2 ms at 44100 Hz floors from
        // 88.2 to 88.
        return (int64_t) std::floor (ms * 0.001 * sampleRate + 1.0e-9);
    }
}

double DetectionScore::f1() const
{
    const auto p = precision(), r = recall();
    // The harmonic mean of precision and recall, taken as 0 when both are 0.
    return p + r > 0.0 ? 2.0 * p * r / (p + r) : 0.0;
}

std::vector<Pairing> pairOneToOne (const std::vector<TruthStroke>& truth, const std::vector<DetectedNote>& notes,
                                   int64_t tolerance)
{
    std::vector<Pairing> candidates;
    for (size_t t = 0; t < truth.size(); ++t)
        for (size_t n = 0; n < notes.size(); ++n)
        {
            // Positive errors mean the note came late; every stroke is tried against every note.
            const auto error = notes[n].sample - truth[t].sample;
            if (std::abs (error) <= tolerance)
                candidates.push_back ({ t, n, error });
        }

    std::stable_sort (candidates.begin(), candidates.end(), [] (const Pairing& a, const Pairing& b)
    {
        // Smallest absolute error wins, ties go to the earlier stroke, and the stable sort keeps
        // the earlier note first; with strokes at 100 and 110 and a note at 105, the stroke at 100
        // takes it.
        return std::abs (a.error) != std::abs (b.error) ? std::abs (a.error) < std::abs (b.error) : a.truth < b.truth;
    });

    std::vector<bool> strokeTaken (truth.size()), noteTaken (notes.size());
    std::vector<Pairing> pairs;
    for (const auto& c : candidates)
        if (! strokeTaken[c.truth] && ! noteTaken[c.note])
        {
            strokeTaken[c.truth] = noteTaken[c.note] = true;
            pairs.push_back (c);
        }

    // Returned in stroke order.
    std::sort (pairs.begin(), pairs.end(), [] (const Pairing& a, const Pairing& b) { return a.truth < b.truth; });
    return pairs;
}

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    // Linear interpolation between sorted values: with 4 values a fraction of 0.95 gives position
    // 2.85, 85% of the way from the third value to the fourth.
    const double position = fraction * (double) (values.size() - 1);
    const auto below = (size_t) std::floor (position);
    const auto above = std::min (below + 1, values.size() - 1);
    return values[below] + (position - (double) below) * (values[above] - values[below]);
}

double rankCorrelation (const std::vector<double>& xs, const std::vector<double>& ys)
{
    // NaN also comes back below when either side is all ties, since its ranks then have no spread.
    if (xs.size() != ys.size() || xs.size() < 3)
        return std::numeric_limits<double>::quiet_NaN();

    const auto rx = ranks (xs), ry = ranks (ys);
    // The ranks 1 to n average (n + 1) / 2, and averaging ties keeps that mean.
    const double mean = 0.5 * (double) (xs.size() + 1);
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (size_t i = 0; i < rx.size(); ++i)
    {
        sxy += (rx[i] - mean) * (ry[i] - mean);
        sxx += (rx[i] - mean) * (rx[i] - mean);
        syy += (ry[i] - mean) * (ry[i] - mean);
    }
    return sxx > 0.0 && syy > 0.0 ? sxy / std::sqrt (sxx * syy) : std::numeric_limits<double>::quiet_NaN();
}

CaseScore scoreCase (const std::vector<TruthStroke>& truth, const std::vector<DetectedNote>& notes, double sampleRate)
{
    CaseScore score;
    for (const auto& stroke : truth)
        ++score.byKind[(size_t) stroke.kind].strokes;

    for (size_t i = 0; i < tolerancesMs.size(); ++i)
    {
        // Each tolerance pairs afresh, so a note may pair with different strokes at different
        // tolerances.
        const auto pairs = pairOneToOne (truth, notes, samplesOf (tolerancesMs[i], sampleRate));
        auto& at = score.within[i];
        at.matched = (int) pairs.size();
        at.strokes = (int) truth.size();
        at.notes = (int) notes.size();

        for (const auto& pair : pairs)
        {
            auto& kind = score.byKind[(size_t) truth[pair.truth].kind];
            // Per-kind counts only grow for tolerances exactly equal to 2 and 5 ms; any other
            // entries of tolerancesMs feed only the overall counts.
            if (juce::exactlyEqual (tolerancesMs[i], 2.0))
                ++kind.within2Ms;
            if (juce::exactlyEqual (tolerancesMs[i], 5.0))
                ++kind.within5Ms;
        }
    }

    std::vector<double> absErrors, intended, sent;
    for (const auto& pair : pairOneToOne (truth, notes, samplesOf (timingWindowMs, sampleRate)))
    {
        // The error converts from samples to milliseconds: 24 samples at 48000 Hz is 0.5 ms.
        const double ms = 1000.0 * (double) pair.error / sampleRate;
        score.errorsMs.push_back (ms);
        score.hiddenMs.push_back (1000.0 * truth[pair.truth].hiddenSamples / sampleRate);
        absErrors.push_back (std::abs (ms));
        intended.push_back (truth[pair.truth].velocity);
        sent.push_back (notes[pair.note].velocity);
    }
    score.medianAbsMs = percentile (absErrors, 0.5);
    score.p95AbsMs = percentile (absErrors, 0.95);
    score.velocityRank = rankCorrelation (intended, sent);
    return score;
}

} // namespace tamberlo::accuracy
