#pragma once

#include "EvaluationSet.h"
#include "Scorer.h"

#include "engine/Telemetry.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tamberlo::accuracy
{

/** One case's result in one mode. */
struct CaseResult
{
    const CaseSpec* evaluationCase = nullptr;
    std::vector<TruthStroke> truth;
    std::vector<DetectedNote> notes;
    std::vector<HitEvent> decisions; // every decision on the recording (the dump lists those not triggered)
    juce::String fittedSettings;
    CaseScore score;
};

/** The table for one mode: a row per case, then the mean of the rates and the pooled timing over every case. */
juce::String formatModeTable (const juce::String& modeName, const std::vector<CaseResult>& results);

/** Recall per kind of stroke, pooled over the cases. */
juce::String formatKindTable (const std::vector<CaseResult>& results);

/** Precise beside Classic, case by case, and whether Precise meets the goals set for it: pooled median |error|
    at most 0.1 ms and 95th percentile at most 1 ms; on every case F1 at ±2 ms within 0.02 of F1 at ±5 ms, and
    F1 and false triggers no worse than Classic's; mean F1 at ±2 ms at least 0.95. */
juce::String formatComparison (const std::vector<CaseResult>& classic, const std::vector<CaseResult>& precise);

/** Every stroke with the note paired to it within the timing window, then every note left unpaired, as CSV. */
juce::String formatHitList (const CaseResult& result, bool asCsv);

} // namespace tamberlo::accuracy
