#pragma once

#include "EvaluationSet.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tamberlo::accuracy
{

/** A note-on the plug-in sent, in the input's timeline. */
struct DetectedNote
{
    int64_t sample = 0;
    int velocity = 0;
};

/** A true stroke and the note paired with it; `error` is note minus truth, in samples. */
struct Pairing
{
    size_t truth = 0, note = 0;
    int64_t error = 0;
};

/** Pairs strokes and notes within ±`tolerance` samples, each at most once: candidate pairs are taken in order
    of smallest |error| (then earliest stroke) and a pair is kept only while both its ends are free. */
std::vector<Pairing> pairOneToOne (const std::vector<TruthStroke>& truth, const std::vector<DetectedNote>& notes,
                                   int64_t tolerance);

/** Precision, recall and F1 at one tolerance. */
struct DetectionScore
{
    int matched = 0, strokes = 0, notes = 0;

    double precision() const { return notes > 0 ? (double) matched / notes : (strokes > 0 ? 1.0 : 0.0); }
    double recall() const    { return strokes > 0 ? (double) matched / strokes : 1.0; }
    double f1() const;
};

constexpr std::array<double, 3> tolerancesMs { 1.0, 2.0, 5.0 };
constexpr double timingWindowMs = 10.0; // errors are measured on hits paired this close, so late ones still count

/** How many strokes of one kind there were, and how many were found within ±2 and ±5 ms. */
struct KindRecall
{
    int strokes = 0, within2Ms = 0, within5Ms = 0;
};

struct CaseScore
{
    std::array<DetectionScore, tolerancesMs.size()> within;
    std::array<KindRecall, (size_t) StrokeKind::count> byKind;
    std::vector<double> errorsMs;     // signed, one per stroke paired within the timing window
    double medianAbsMs = 0.0, p95AbsMs = 0.0;
    std::vector<double> hiddenMs;     // per paired stroke: how long the room noise hid its start
    double velocityRank = 0.0;        // Spearman's rho, intended velocity against MIDI velocity; NaN when undefined
    int falseTriggers = 0;            // notes on the case's bleed-only recording
    int learnedTarget = 0, learnedBleed = 0;
};

CaseScore scoreCase (const std::vector<TruthStroke>& truth, const std::vector<DetectedNote>& notes, double sampleRate);

/** The value below which `fraction` of `values` lie, interpolated between neighbours; 0 for no values. */
double percentile (std::vector<double> values, double fraction);

/** Spearman's rank correlation with tied ranks averaged; NaN for fewer than three pairs or a constant side. */
double rankCorrelation (const std::vector<double>& xs, const std::vector<double>& ys);

} // namespace tamberlo::accuracy
