/*
 * Renders accuracy results as fixed-width text tables and as per-case hit lists. formatModeTable
 * writes one row per case and then a closing row. That row averages the per-case rates but pools
 * the timing errors of every case before taking percentiles. formatKindTable sums per-kind counts
 * over the cases, and formatComparison sets Precise beside Classic and checks Precise's goals.
 * formatHitList pairs strokes with notes through pairOneToOne and, in text form, appends the
 * decisions that are not stroke notes.
 */
#include "AccuracyReport.h"

#include <cmath>

namespace tamberlo::accuracy
{

namespace
{
    // Width of the case-name column; the header, case rows and pooled row all pad to it so the
    // columns line up.
    constexpr int nameWidth = 21;

    // Right-aligns value with the given decimals in width characters, and any NaN or infinity
    // prints as "-". For example, fixed (0.9876, 3, 6) gives " 0.988".
    juce::String fixed (double value, int decimals, int width)
    {
        const auto text = std::isfinite (value) ? juce::String (value, decimals) : juce::String ("-");
        return text.paddedLeft (' ', width);
    }

    juce::String whole (int value, int width) { return juce::String (value).paddedLeft (' ', width); }

    // Gives one P, R and F1 column group per entry of tolerancesMs, each labelled with the
    // tolerance cut to whole ms, such as "P@2".
    juce::String header()
    {
        juce::String line (juce::String ("case").paddedRight (' ', nameWidth) + "  rate  true notes |");
        for (auto ms : tolerancesMs)
        {
            const auto at = "@" + juce::String ((int) ms);
            line << ("P" + at).paddedLeft (' ', 6) << ("R" + at).paddedLeft (' ', 6) << ("F1" + at).paddedLeft (' ', 6) << " |";
        }
        return line + "  med   p95  bias   hid |  rho | false | learned\n";
    }
}

juce::String formatModeTable (const juce::String& modeName, const std::vector<CaseResult>& results)
{
    juce::String table;
    table << modeName << " (learn -> auto-fit -> match; |error| in ms over hits paired within +-"
          << (int) timingWindowMs << " ms; bias = median signed error; false = notes on bleed-only material;\n"
          << "hid = median time a paired stroke's start stays under the room noise's RMS; "
          << "learned = target + bleed hits the learn files taught)\n"
          << header();

    // Per-tolerance sums of precision, recall and F1, later divided by the number of cases, so the
    // summary is a mean of case rates and not a rate over pooled counts.
    std::array<std::array<double, 3>, tolerancesMs.size()> sums {};
    // Signed errors feed the bias and their magnitudes the median and p95, so in the pooled row
    // every paired hit weighs the same whatever case it came from.
    std::vector<double> pooled, pooledAbs, pooledHidden;
    double rhoSum = 0.0;
    int rhoCount = 0, strokes = 0, notes = 0, falseTriggers = 0;

    for (const auto& result : results)
    {
        const auto& s = result.score;
        table << result.evaluationCase->name.paddedRight (' ', nameWidth) << whole ((int) result.evaluationCase->sampleRate, 6)
              << whole ((int) result.truth.size(), 6) << whole ((int) result.notes.size(), 6) << " |";
        for (size_t i = 0; i < tolerancesMs.size(); ++i)
        {
            const auto& at = s.within[i];
            table << fixed (at.precision(), 3, 6) << fixed (at.recall(), 3, 6) << fixed (at.f1(), 3, 6) << " |";
            sums[i][0] += at.precision();
            sums[i][1] += at.recall();
            sums[i][2] += at.f1();
        }
        // Bias and "hid" are medians taken here from the case's raw signed errors and hidden
        // times.
        table << fixed (s.medianAbsMs, 2, 6) << fixed (s.p95AbsMs, 2, 6) << fixed (percentile (s.errorsMs, 0.5), 2, 6)
              << fixed (percentile (s.hiddenMs, 0.5), 2, 6) << " |" << fixed (s.velocityRank, 2, 5) << " |" << whole (s.falseTriggers, 6) << " |"
              << whole (s.learnedTarget, 4) << " +" << whole (s.learnedBleed, 3) << "\n";

        for (auto e : s.errorsMs)
        {
            pooled.push_back (e);
            pooledAbs.push_back (std::abs (e));
        }
        pooledHidden.insert (pooledHidden.end(), s.hiddenMs.begin(), s.hiddenMs.end());
        // Cases whose velocity rank is not finite are left out of the rho mean instead of making
        // it NaN.
        if (std::isfinite (s.velocityRank))
        {
            rhoSum += s.velocityRank;
            ++rhoCount;
        }
        strokes += (int) result.truth.size();
        notes += (int) result.notes.size();
        falseTriggers += s.falseTriggers;
    }

    // At least 1, so an empty results list prints zero rates instead of dividing by zero.
    const auto count = (double) std::max ((size_t) 1, results.size());
    // The label is padded over both the name and sample-rate columns, since a pooled row has no
    // single rate.
    table << juce::String ("mean / pooled").paddedRight (' ', nameWidth + 6) << whole (strokes, 6) << whole (notes, 6) << " |";
    for (const auto& sum : sums)
        table << fixed (sum[0] / count, 3, 6) << fixed (sum[1] / count, 3, 6) << fixed (sum[2] / count, 3, 6) << " |";
    table << fixed (percentile (pooledAbs, 0.5), 2, 6) << fixed (percentile (pooledAbs, 0.95), 2, 6)
          << fixed (percentile (pooled, 0.5), 2, 6) << fixed (percentile (pooledHidden, 0.5), 2, 6) << " |"
          << fixed (rhoCount > 0 ? rhoSum / rhoCount : std::nan (""), 2, 5) << " |" << whole (falseTriggers, 6) << "\n";
    return table;
}

juce::String formatKindTable (const std::vector<CaseResult>& results)
{
    // Slots are indexed by StrokeKind value up to StrokeKind::count, and each case's byKind counts
    // add into the matching slot.
    std::array<KindRecall, (size_t) StrokeKind::count> pooled {};
    for (const auto& result : results)
        for (size_t k = 0; k < pooled.size(); ++k)
        {
            pooled[k].strokes += result.score.byKind[k].strokes;
            pooled[k].within2Ms += result.score.byKind[k].within2Ms;
            pooled[k].within5Ms += result.score.byKind[k].within5Ms;
        }

    juce::String table ("stroke kind   true   R@2   R@5\n");
    for (size_t k = 0; k < pooled.size(); ++k)
    {
        const auto& kind = pooled[k];
        // Kinds with no strokes in any case are skipped, which also keeps the two ratios below
        // from dividing by zero.
        if (kind.strokes == 0)
            continue;
        table << juce::String (kindName ((StrokeKind) k)).paddedRight (' ', 11) << whole (kind.strokes, 7)
              << fixed ((double) kind.within2Ms / kind.strokes, 3, 6) << fixed ((double) kind.within5Ms / kind.strokes, 3, 6)
              << "\n";
    }
    return table;
}

juce::String formatComparison (const std::vector<CaseResult>& classic, const std::vector<CaseResult>& precise)
{
    constexpr size_t at2 = 1, at5 = 2; // indices of ±2 and ±5 ms in tolerancesMs

    juce::String table ("Precise beside Classic\n");
    table << juce::String ("case").paddedRight (' ', nameWidth) << "  F1@2 Classic -> Precise  F1@5 Classic -> Precise"
          << "  false Classic -> Precise\n";

    juce::StringArray slack, worseAt2, worseAt5, moreFalse;
    std::vector<double> pooledAbs;
    double f1Sum = 0.0;
    // Cases are matched by position, so both lists must hold the same cases in the same order;
    // entries beyond the shorter list are left out.
    for (size_t i = 0; i < std::min (classic.size(), precise.size()); ++i)
    {
        const auto& c = classic[i].score;
        const auto& p = precise[i].score;
        const auto& name = precise[i].evaluationCase->name;
        table << name.paddedRight (' ', nameWidth) << fixed (c.within[at2].f1(), 3, 12) << " ->" << fixed (p.within[at2].f1(), 3, 8)
              << fixed (c.within[at5].f1(), 3, 16) << " ->" << fixed (p.within[at5].f1(), 3, 8)
              << whole (c.falseTriggers, 17) << " ->" << whole (p.falseTriggers, 8) << "\n";

        // Slack means Precise's F1 at ±5 ms beats its F1 at ±2 ms by more than 0.02, as with 0.99
        // against 0.96, which leaves hits landing between 2 and 5 ms off.
        if (p.within[at5].f1() - p.within[at2].f1() > 0.02)
            slack.add (name);
        if (p.within[at2].f1() < c.within[at2].f1())
            worseAt2.add (name);
        if (p.within[at5].f1() < c.within[at5].f1())
            worseAt5.add (name);
        if (p.falseTriggers > c.falseTriggers)
            moreFalse.add (name);
        // Only Precise's errors are pooled, since the goals below concern Precise alone.
        for (auto e : p.errorsMs)
            pooledAbs.push_back (std::abs (e));
        f1Sum += p.within[at2].f1();
    }

    // verdict judges one number, while cases reads "met" when no case failed and otherwise names
    // every failing case.
    const auto verdict = [] (bool met) { return juce::String (met ? "met" : "NOT met"); };
    const auto cases = [] (const juce::StringArray& names)
    {
        return names.isEmpty() ? juce::String ("met") : "NOT met: " + names.joinIntoString (", ");
    };
    const auto median = percentile (pooledAbs, 0.5), p95 = percentile (pooledAbs, 0.95);
    // At least 1 in the divisor, so an empty list gives a mean of 0 and the goal reads NOT met.
    const auto meanF1 = f1Sum / (double) std::max ((size_t) 1, precise.size());

    table << "\nPrecise goals\n"
          << "  pooled median |error| <= 0.1 ms:             " << juce::String (median, 3) << " ms, " << verdict (median <= 0.1) << "\n"
          << "  pooled 95th percentile |error| <= 1 ms:      " << juce::String (p95, 3) << " ms, " << verdict (p95 <= 1.0) << "\n"
          << "  every case F1@2 within 0.02 of its F1@5:     " << cases (slack) << "\n"
          << "  no case below Classic's F1@5:                " << cases (worseAt5) << "\n"
          << "  no case below Classic's F1@2:                " << cases (worseAt2) << "\n"
          << "  no case with more false triggers:            " << cases (moreFalse) << "\n"
          << "  mean F1@2 >= 0.95:                           " << juce::String (meanF1, 3) << ", " << verdict (meanF1 >= 0.95) << "\n";
    return table;
}

namespace
{
    /** Every hit the plug-in rejected or triggered away from a stroke, with the stroke nearest to it: why strokes
        are missed and what the false notes were. */
    juce::String formatUntriggeredDecisions (const CaseResult& result)
    {
        const double rate = result.evaluationCase->sampleRate;
        juce::String text ("decisions other than the strokes' notes (time, outcome, level, target/bleed match, nearest stroke):\n");
        for (const auto& decision : result.decisions)
        {
            // A linear search for the closest stroke; on a tie the earlier stroke stays, since
            // only a strictly closer one replaces it.
            const TruthStroke* nearest = nullptr;
            for (const auto& stroke : result.truth)
                if (nearest == nullptr || std::abs (stroke.sample - decision.time) < std::abs (nearest->sample - decision.time))
                    nearest = &stroke;
            // A triggered hit is of interest only when it is not one of the strokes.
            if (decision.outcome == HitOutcome::triggered
                && nearest != nullptr && std::abs (nearest->sample - decision.time) <= (int64_t) (timingWindowMs * 0.001 * rate))
                continue;
            // Times are in ms from the start, and the offset is the decision minus the stroke, so
            // a positive value means the decision came late.
            text << juce::String (1000.0 * (double) decision.time / rate, 3).paddedLeft (' ', 12) << "  "
                 << juce::String (hitOutcomeText (decision.outcome)).paddedRight (' ', 22)
                 << juce::String (decision.levelDb, 1).paddedLeft (' ', 7) << " dB  "
                 << juce::String (decision.targetMatch, 2) << " / " << juce::String (decision.bleedMatch, 2);
            if (nearest != nullptr)
                text << "   " << kindName (nearest->kind) << " v" << nearest->velocity << " at "
                     << juce::String (1000.0 * (double) (decision.time - nearest->sample) / rate, 2) << " ms";
            text << "\n";
        }
        return text;
    }
}

juce::String formatHitList (const CaseResult& result, bool asCsv)
{
    const double rate = result.evaluationCase->sampleRate;
    // Floored to whole samples, so a window that works out to 220.5 samples at 44100 Hz pairs
    // within 220.
    const auto window = (int64_t) std::floor (timingWindowMs * 0.001 * rate);
    const auto pairs = pairOneToOne (result.truth, result.notes, window);

    struct Row { juce::String cells[7]; };
    std::vector<Row> rows;
    std::vector<bool> notePaired (result.notes.size());
    // p advances only when the pair at p belongs to stroke t, which relies on pairs being ordered
    // by truth index; any other stroke counts as missed.
    size_t p = 0;
    for (size_t t = 0; t < result.truth.size(); ++t)
    {
        const auto& stroke = result.truth[t];
        Row row { { juce::String (stroke.sample), juce::String (1000.0 * (double) stroke.sample / rate, 3),
                    kindName (stroke.kind), juce::String (stroke.velocity), {}, {}, {} } };
        if (p < pairs.size() && pairs[p].truth == t)
        {
            const auto& note = result.notes[pairs[p].note];
            notePaired[pairs[p].note] = true;
            row.cells[4] = juce::String (note.sample);
            row.cells[5] = juce::String (1000.0 * (double) pairs[p].error / rate, 3);
            row.cells[6] = juce::String (note.velocity);
            ++p;
        }
        else
            row.cells[4] = asCsv ? "" : "missed";
        rows.push_back (row);
    }
    // Notes that no stroke claimed follow all the strokes, in note order, with only their sample
    // and velocity filled.
    for (size_t n = 0; n < result.notes.size(); ++n)
        if (! notePaired[n])
            rows.push_back ({ { {}, {}, asCsv ? "" : "unpaired", {}, juce::String (result.notes[n].sample), {},
                                juce::String (result.notes[n].velocity) } });

    const char* titles[] { "true_sample", "true_ms", "kind", "velocity", "note_sample", "error_ms", "note_velocity" };
    juce::String text;
    // CSV separates cells with commas, while text right-aligns each cell in 14 characters with no
    // separator; both end the row after the seventh cell.
    for (int c = 0; c < 7; ++c)
        text << (asCsv ? juce::String (titles[c]) + (c < 6 ? "," : "\n")
                       : juce::String (titles[c]).paddedLeft (' ', 14) + (c < 6 ? "" : "\n"));
    for (const auto& row : rows)
        for (int c = 0; c < 7; ++c)
            text << (asCsv ? row.cells[c] + (c < 6 ? "," : "\n") : row.cells[c].paddedLeft (' ', 14) + (c < 6 ? "" : "\n"));
    // Only the text form gets the decision listing, so the CSV remains a single seven-column
    // table.
    if (! asCsv)
        text << formatUntriggeredDecisions (result);
    return text;
}

} // namespace tamberlo::accuracy
