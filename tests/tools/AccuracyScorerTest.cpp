/*
 * Exercises the accuracy scorer on hand-built inputs: pairOneToOne matches truth strokes to
 * detected notes, scoreCase counts detections per tolerance and computes timing statistics, and
 * rankCorrelation compares velocities. Both helpers give every stroke and note velocity 100, and
 * every stroke is normal, so only the sample positions vary.
 */
#include "accuracy/Scorer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamberlo;
using namespace tamberlo::accuracy;

namespace
{
    std::vector<TruthStroke> strokesAt (std::vector<int64_t> samples)
    {
        std::vector<TruthStroke> strokes;
        for (auto s : samples)
            strokes.push_back ({ s, 100, StrokeKind::normal });
        return strokes;
    }

    std::vector<DetectedNote> notesAt (std::vector<int64_t> samples)
    {
        std::vector<DetectedNote> notes;
        for (auto s : samples)
            notes.push_back ({ s, 100 });
        return notes;
    }
}

TEST (AccuracyScorer, pairsEachStrokeAndEachNoteAtMostOnceClosestFirst)
{
    struct Case
    {
        const char* what;
        std::vector<int64_t> strokes, notes;
        int64_t tolerance;
        std::vector<std::pair<size_t, size_t>> expected; // (stroke, note)
    };
    // In the first case, 1003 is 3 samples from the stroke and 990 is 10, so note 1 wins. In the
    // second, 60 is 60 from stroke 0 but only 40 from stroke 100. 1021 misses a tolerance of 20 by
    // one sample, while 980 sits exactly on it.
    const Case cases[] {
        { "two notes on one stroke: the closer one pairs, the other is left", { 1000 }, { 990, 1003 }, 20, { { 0, 1 } } },
        { "a note between two strokes goes to the nearer one", { 0, 100 }, { 60 }, 60, { { 1, 0 } } },
        { "a flam's two notes pair with grace and main", { 1000, 2000 }, { 1010, 2005 }, 1500, { { 0, 0 }, { 1, 1 } } },
        { "nothing outside the tolerance", { 1000 }, { 1021 }, 20, {} },
        { "the tolerance is inclusive", { 1000 }, { 980 }, 20, { { 0, 0 } } },
    };

    for (const auto& c : cases)
    {
        std::vector<std::pair<size_t, size_t>> got;
        // got keeps the order in which pairOneToOne returns its pairs, so each expected list also
        // fixes that order.
        for (const auto& pair : pairOneToOne (strokesAt (c.strokes), notesAt (c.notes), c.tolerance))
            got.emplace_back (pair.truth, pair.note);
        EXPECT_EQ (got, c.expected) << c.what;
    }
}

TEST (AccuracyScorer, scoresDetectionAtEachToleranceAndTimingOverTheWindow)
{
    // At 1 kHz a sample is a millisecond: notes on time, 1, 4 and 8 ms late, one stroke missed, one stray note.
    const auto truth = strokesAt ({ 1000, 2000, 3000, 4000, 5000 });
    const auto notes = notesAt ({ 1000, 2001, 3004, 4008, 7000 });
    const auto score = scoreCase (truth, notes, 1000.0);

    // The errors are 0, 1, 4 and 8 ms, so 1 ms keeps two, 2 ms still keeps two, and 5 ms keeps
    // three. With five notes and five strokes, precision and recall both come to matched / 5.
    const int matchedAt[] { 2, 2, 3 }; // within 1, 2 and 5 ms
    for (size_t i = 0; i < tolerancesMs.size(); ++i)
    {
        EXPECT_EQ (score.within[i].matched, matchedAt[i]) << tolerancesMs[i] << " ms";
        EXPECT_DOUBLE_EQ (score.within[i].precision(), matchedAt[i] / 5.0);
        EXPECT_DOUBLE_EQ (score.within[i].recall(), matchedAt[i] / 5.0);
    }
    EXPECT_EQ (score.errorsMs, (std::vector<double> { 0.0, 1.0, 4.0, 8.0 })); // the 10 ms window keeps the late hit
    // The median of 0, 1, 4 and 8 is (1 + 4) / 2. The 7.4 is what linear interpolation at rank
    // 0.95 × 3 = 2.85 gives: 4 + 0.85 × 4.
    EXPECT_DOUBLE_EQ (score.medianAbsMs, 2.5);
    EXPECT_NEAR (score.p95AbsMs, 7.4, 1.0e-9);
    // Every stroke here is normal, so that kind's count equals the 5 ms total.
    EXPECT_EQ (score.byKind[(size_t) StrokeKind::normal].within5Ms, 3);
}

TEST (AccuracyScorer, velocityRankCorrelationUsesRanksWithTiesShared)
{
    EXPECT_DOUBLE_EQ (rankCorrelation ({ 10, 40, 90, 127 }, { 30, 31, 100, 127 }), 1.0); // any rising curve
    EXPECT_DOUBLE_EQ (rankCorrelation ({ 10, 40, 90 }, { 3, 2, 1 }), -1.0);
    // Tied values share their mean rank: 1.5, 1.5, 3.5, 3.5 against ranks 1 to 4 gives 4 / √20 ≈
    // 0.894.
    EXPECT_NEAR (rankCorrelation ({ 1, 2, 3, 4 }, { 1, 1, 2, 2 }), 0.894427191, 1.0e-9);
    // A constant side has no spread of ranks. Two pairs also give NaN, even though they rise
    // together.
    EXPECT_TRUE (std::isnan (rankCorrelation ({ 1, 2, 3 }, { 5, 5, 5 })));
    EXPECT_TRUE (std::isnan (rankCorrelation ({ 1, 2 }, { 1, 2 })));
}
