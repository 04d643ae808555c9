/*
 * Parses the kit-mode command-line options and checks them against each other and the rest of the
 * command line. take() is called once per argument and pulls the option's value from the cursor.
 * parseStem and parseDrumSetting split DRUM=FILE and DRUM:ID=VALUE, and drumNamed refuses any name
 * not in the kitDrums table. check() runs once every argument is read and uses findStem so that
 * each learn file and setting names a drum with a --kit stem. Every failure throws ToolError with
 * a pointer to --help appended.
 */
#include "KitOptions.h"
#include "KitDrums.h"
#include "RenderOptions.h"
#include "ToolError.h"

namespace tamberlo
{

namespace
{
    [[noreturn]] void fail (const juce::String& message)
    {
        // Every kit option error ends with the same pointer to the help text, so callers supply
        // only the message itself.
        throw ToolError ((message + " (see tamberlo-render --help)").toStdString());
    }

    juce::String drumNamed (const juce::String& option, const juce::String& name)
    {
        // The comparison is exact, so case must match the table. The name is returned unchanged
        // for storing.
        if (findKitDrum (name) == nullptr)
            fail (option + ": unknown drum '" + name + "'; the drums are " + kitDrumNames());
        return name;
    }

    KitOptions::Stem parseStem (const juce::String& option, const juce::String& assignment, const juce::File& cwd)
    {
        const auto name = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto path = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
        // The split is at the first '=', so a path may itself contain '='. For example, 'kick=
        // a=b.wav ' gives drum 'kick' and file 'a=b.wav', both trimmed. The contains test is
        // needed because upToFirstOccurrenceOf returns the whole text when there is no '='.
        // Relative paths resolve against cwd.
        if (! assignment.contains ("=") || name.isEmpty() || path.isEmpty())
            fail (option + " takes DRUM=FILE, not '" + assignment + "'");
        return { drumNamed (option, name), cwd.getChildFile (path) };
    }

    KitOptions::Setting parseDrumSetting (const juce::String& assignment)
    {
        const auto name = assignment.upToFirstOccurrenceOf (":", false, false).trim();
        const auto setting = assignment.fromFirstOccurrenceOf (":", false, false);
        const auto id = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        // The drum ends at the first ':' and the id at the first '=' after it, so the value keeps
        // any later ':' or '='. For example, 'snare:threshold=-30' gives drum snare, id threshold
        // and value -30. An empty value is let through here.
        if (! assignment.contains (":") || name.isEmpty() || ! setting.contains ("=") || id.isEmpty())
            fail ("--kit-set takes DRUM:ID=VALUE, not '" + assignment + "'");
        return { drumNamed ("--kit-set", name), id, setting.fromFirstOccurrenceOf ("=", false, false).trim() };
    }
}

bool KitOptions::take (const juce::String& arg, ArgumentCursor& cursor, const juce::File& cwd)
{
    if (arg == "--kit")
        stems.push_back (parseStem (arg, cursor.value(), cwd));
    else if (arg == "--kit-learn")
        learnTargets.push_back (parseStem (arg, cursor.value(), cwd));
    else if (arg == "--kit-learn-bleed")
        learnBleeds.push_back (parseStem (arg, cursor.value(), cwd));
    else if (arg == "--kit-set")
        settings.push_back (parseDrumSetting (cursor.value()));
    else if (arg == "--jobs")
    {
        const auto text = cursor.value().trim();
        // Digits only and at most four of them keep getIntValue within 1 to 9999. An empty value
        // reads as 0 and is refused by the < 1 test, so 0, which means one job per core, can never
        // be given explicitly.
        if (! text.containsOnly ("0123456789") || text.length() > 4 || text.getIntValue() < 1)
            fail ("--jobs takes a whole number from 1 to 9999, not '" + text + "'");
        jobs = text.getIntValue();
    }
    else
        return false;
    return true;
}

const KitOptions::Stem* KitOptions::findStem (const juce::String& drum) const
{
    // Returns the first stem with that drum name, or null when none matches.
    for (const auto& stem : stems)
        if (stem.drum == drum)
            return &stem;
    return nullptr;
}

void KitOptions::check (const RenderOptions& options) const
{
    // Without any --kit stem, kit-only options are an error rather than silently ignored. jobs !=
    // 0 means --jobs was given, since take() never stores 0.
    if (! isKit())
    {
        if (! learnTargets.empty() || ! learnBleeds.empty() || ! settings.empty() || jobs != 0)
            fail ("--kit-learn, --kit-learn-bleed, --kit-set and --jobs need at least one --kit DRUM=FILE");
        return;
    }

    // Each stem is compared with every earlier one, so the first repeated drum is the one
    // reported.
    for (size_t i = 0; i < stems.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (stems[i].drum == stems[j].drum)
                fail ("--kit: drum '" + stems[i].drum + "' is given twice");

    // The same two checks apply to both learn lists: each drum needs a --kit stem, and may have at
    // most one file of each kind.
    for (const auto& [list, option] : { std::pair { &learnTargets, "--kit-learn" }, { &learnBleeds, "--kit-learn-bleed" } })
        for (size_t i = 0; i < list->size(); ++i)
        {
            const auto& drum = (*list)[i].drum;
            if (findStem (drum) == nullptr)
                fail (juce::String (option) + ": drum '" + drum + "' has no --kit stem");
            for (size_t j = 0; j < i; ++j)
                if ((*list)[j].drum == drum)
                    fail (juce::String (option) + ": drum '" + drum + "' is given twice");
        }
    // Settings may repeat for one drum; only a drum without a stem is refused.
    for (const auto& setting : settings)
        if (findStem (setting.drum) == nullptr)
            fail ("--kit-set: drum '" + setting.drum + "' has no --kit stem");

    // Kit mode chooses each drum's program, sidechain and learning itself, and writes no processed audio.
    for (const auto& [given, name] : { std::pair { ! options.isDemo(), "an INPUT file" },
                                       { options.sidechain != juce::File(), "--sidechain" },
                                       { options.program.isNotEmpty(), "--program" },
                                       { options.state != juce::File(), "--state" },
                                       { ! options.learnFiles.empty(), "--learn-target/--learn-bleed" },
                                       { options.clearTarget || options.clearBleed, "--clear-target/--clear-bleed" },
                                       { options.autoFit, "--auto-fit" },
                                       { options.audio != juce::File(), "--audio" },
                                       { options.saveState != juce::File(), "--save-state" } })
        if (given)
            fail (juce::String (name) + " cannot be used with --kit (use --kit-set, --kit-learn and --kit-learn-bleed)");
}

} // namespace tamberlo
