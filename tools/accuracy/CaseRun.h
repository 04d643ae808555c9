#pragma once

#include "EvaluationSet.h"
#include "Scorer.h"

#include "engine/Telemetry.h"

#include "render/RenderOptions.h"

#include <vector>

namespace tamberlo::accuracy
{

/** What the plug-in played on one case. */
struct CaseNotes
{
    std::vector<DetectedNote> notes;      // on the case's recording
    std::vector<DetectedNote> bleedNotes; // on its bleed-only recording
    std::vector<HitEvent> decisions;      // every decision on the recording, for the dump
    juce::String fittedSettings;          // the detection settings the recording was played with, for the dump
    int learnedTarget = 0, learnedBleed = 0; // hits the learn files taught: only those above the threshold
};

/** The workflow a user follows, run through the real processor in-process: the case's factory program, the
    mode's settings, `earlySettings`, learn the target file, learn the bleed file, AUTO-FIT, sound match on, the sidechain on where
    the case has one, then `extraSettings` (they win over everything before), then the recording and the
    bleed-only recording. Throws ToolError or std::runtime_error on a file or setting it cannot use. */
CaseNotes runCase (const CaseSpec& evaluationCase, const CaseFiles& files,
                   const std::vector<RenderOptions::Setting>& modeSettings,
                   const std::vector<RenderOptions::Setting>& earlySettings,
                   const std::vector<RenderOptions::Setting>& extraSettings);

} // namespace tamberlo::accuracy
