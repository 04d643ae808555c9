#pragma once

#include "ArgumentCursor.h"

#include <vector>

namespace tamberlo
{

struct RenderOptions;

/** What the command line asked of kit mode: one stem per drum, and per drum its learn files and settings. */
struct KitOptions
{
    struct Stem
    {
        juce::String drum;
        juce::File file;
    };

    struct Setting
    {
        juce::String drum, id, value;
    };

    std::vector<Stem> stems;        // --kit, in command-line order: the order of tracks, CSV ties and summary
    std::vector<Stem> learnTargets; // --kit-learn: replaces that drum's self-learned target
    std::vector<Stem> learnBleeds;  // --kit-learn-bleed: replaces that drum's self-learned bleed
    std::vector<Setting> settings;  // --kit-set, applied after --set
    int jobs = 0;                   // 0: one per core

    bool isKit() const { return ! stems.empty(); }

    /** Reads `arg` and its value when it is a kit option; false when it is not one. Throws ToolError. */
    bool take (const juce::String& arg, ArgumentCursor& cursor, const juce::File& cwd);

    /** Checks the kit options against each other and the rest of the command line; throws ToolError. */
    void check (const RenderOptions& options) const;

    const Stem* findStem (const juce::String& drum) const;
};

} // namespace tamberlo
