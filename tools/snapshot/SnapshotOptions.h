#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tamberlo
{

/** The command line of tamberlo-snapshot, read before any file is touched. */
struct SnapshotOptions
{
    struct LearnFile
    {
        juce::File file;
        bool asTarget = true; // false: learned as bleed
    };

    juce::File output;
    int width = 1280;
    juce::File state;
    juce::File input;
    std::vector<LearnFile> learnFiles; // in command-line order, as a user presses the learn buttons
    juce::File demoFolder;             // --write-demo: synthesise demo material there instead
    double windowSeconds = 0.0;        // --window: also show a real top-level window this long
    bool help = false;

    /** Returns an error message, or an empty string when the arguments make sense. */
    static juce::String parse (const juce::StringArray& args, SnapshotOptions& options);

    static const char* usage();
};

} // namespace tamberlo
