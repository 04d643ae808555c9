#pragma once

#include "EvaluationSet.h"
#include "Scorer.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tamberlo::accuracy
{

/** One case's result in one mode. */
struct CaseResult
{
    const CaseSpec* spec = nullptr;
    std::vector<TruthStroke> truth;
    std::vector<DetectedNote> notes;
    CaseScore score;
};

/** The table for one mode: a row per case, then the mean of the rates and the pooled timing over every case. */
juce::String formatModeTable (const juce::String& modeName, const std::vector<CaseResult>& results);

/** Recall per kind of stroke, pooled over the cases. */
juce::String formatKindTable (const std::vector<CaseResult>& results);

/** Every stroke with the note paired to it within the timing window, then every note left unpaired, as CSV. */
juce::String formatHitList (const CaseResult& result, bool asCsv);

} // namespace tamberlo::accuracy
