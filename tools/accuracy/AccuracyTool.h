#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace tamberlo::accuracy
{

/** The whole of tamberlo-accuracy: builds the set when needed, runs the cases in each mode, prints the tables to
    `out` and writes them with per-case hit lists into the output folder. Returns 0, or 2 on any error. */
int runAccuracyTool (const juce::StringArray& args, std::ostream& out, std::ostream& err);

} // namespace tamberlo::accuracy
