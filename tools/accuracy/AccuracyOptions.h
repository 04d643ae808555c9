#pragma once

#include "render/RenderOptions.h"

#include <juce_core/juce_core.h>

namespace tamberlo::accuracy
{

/** What `tamberlo-accuracy` was asked to do. */
struct AccuracyOptions
{
    juce::StringArray cases;                        // empty: every case
    juce::StringArray modes { "classic", "precise" };
    std::vector<RenderOptions::Setting> settings;   // applied in every mode, after the workflow's own settings
    std::vector<RenderOptions::Setting> earlySettings; // applied in every mode before learning
    juce::String dumpCase;                          // prints this case's strokes and notes
    int jobs = 0;                                   // 0: one per core
    juce::File setFolder, outFolder, kitsFolder;
    bool rebuild = false, list = false, help = false;

    /** Throws ToolError on anything it cannot read. */
    static AccuracyOptions parse (const juce::StringArray& args);

    static const char* usage();
};

} // namespace tamberlo::accuracy
