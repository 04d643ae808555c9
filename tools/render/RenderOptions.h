#pragma once

#include "KitOptions.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tamberlo
{

/** Everything the command line asked for, before any file is touched. */
struct RenderOptions
{
    struct Setting
    {
        juce::String id;
        juce::String value;
    };

    struct LearnFile
    {
        juce::File file;
        bool asTarget = true; // false: learn as bleed
        juce::File sidechain; // bleed only: the sidechain microphone while it was recorded, if given
    };

    juce::File input;                  // none: render the built-in demo
    juce::File sidechain;
    juce::String program;              // index or name; empty: leave the parameters at their defaults
    juce::File state;
    std::vector<Setting> settings;
    std::vector<LearnFile> learnFiles; // in command-line order, as a user would press the learn buttons
    bool clearTarget = false, clearBleed = false; // the window's CLEAR commands, before any learning
    bool autoFit = false;
    juce::File saveState, midi, hits, audio;
    int blockSize = 512;
    double bpm = 0.0;         // 0: chosen with the resolution
    int ticksPerQuarter = 0;  // 0: one tick per sample of the input
    bool quiet = false;
    bool json = false;
    bool help = false;
    KitOptions kit;           // kit mode: several drums' stems at once

    bool isDemo() const { return input == juce::File(); }

    /** Throws ToolError with a usage hint on anything it cannot read. */
    static RenderOptions parse (const juce::StringArray& args);

    /** One `--set` value, ID=VALUE; throws ToolError when it is not of that form. */
    static Setting parseSetting (const juce::String& assignment);

    static const char* usage();
};

} // namespace tamberlo
