/*
 * Turns tamberlo-accuracy's command line into an AccuracyOptions, with default folders under the
 * working directory's build folder and the DrumKit default for kits. Arguments are read in order
 * through an ArgumentCursor. Its error callback, like every other rejection here, goes through
 * fail, which throws ToolError with a pointer to --help. --set and --set-early reuse
 * RenderOptions::parseSetting, and case names are checked against evaluationCases() both for
 * --cases and, once all arguments are read, for --dump.
 */
#include "AccuracyOptions.h"
#include "DrumKit.h"
#include "EvaluationSet.h"

#include "render/ArgumentCursor.h"
#include "render/ToolError.h"

namespace tamberlo::accuracy
{

namespace
{
    // Marked noreturn because the throw leaves parse, so the branches that call it need no value
    // afterwards.
    [[noreturn]] void fail (const juce::String& message)
    {
        throw ToolError ((message + " (see tamberlo-accuracy --help)").toStdString());
    }

    // The case names in evaluationCases() order: the list --cases and --dump are checked against
    // and quoted in their errors.
    juce::StringArray caseNames()
    {
        juce::StringArray names;
        for (const auto& evaluationCase : evaluationCases())
            names.add (evaluationCase.name);
        return names;
    }
}

const char* AccuracyOptions::usage()
{
    return
        "usage: tamberlo-accuracy [--cases NAME,...] [--modes classic,precise] [--set ID=VALUE]...\n"
        "                         [--set-early ID=VALUE]... [--dump CASE]\n"
        "                         [--jobs N] [--set-dir DIR] [--out DIR] [--kits DIR] [--rebuild] [--list]\n"
        "\n"
        "Scores the trigger's timing, detection and velocity on close-mic recordings built from a real recorded\n"
        "kit, with the workflow users are told to follow: the case's factory program, learn the target file,\n"
        "learn the bleed file, AUTO-FIT, sound match on, sidechain bleed rejection on where the case has a\n"
        "sidechain. The set is built once (and again when its generator changes).\n"
        "\n"
        "  --cases NAME,...   only these cases (a name may end in * to take every case it starts)\n"
        "  --modes LIST       classic, precise or both (default); precise needs the detectMode parameter\n"
        "  --set ID=VALUE     a parameter in its own units, in every mode, after the workflow (repeatable)\n"
        "  --set-early ID=VALUE  the same, before learning: AUTO-FIT may then change it (repeatable)\n"
        "  --dump CASE        print that case's strokes with the note paired to each, and the unpaired notes\n"
        "  --jobs N           cases run at once (default: one per core); results do not depend on it\n"
        "  --set-dir DIR      where the set is built (default build/accuracy-set)\n"
        "  --out DIR          report.txt and per-case CSVs of every hit (default build/accuracy)\n"
        "  --kits DIR         the recorded kits' folder (default: where Debian's hydrogen-drumkits puts them)\n"
        "  --rebuild          build the set again even when it is current\n"
        "  --list             print the cases and stop\n";
}

AccuracyOptions AccuracyOptions::parse (const juce::StringArray& args)
{
    AccuracyOptions options;
    // Relative folders, whether defaults or given by --set-dir, --out and --kits, are resolved
    // against the working directory at parse time; getChildFile takes an absolute path as it is.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    options.setFolder = cwd.getChildFile ("build/accuracy-set");
    options.outFolder = cwd.getChildFile ("build/accuracy");
    options.kitsFolder = juce::File (DrumKit::defaultFolder);

    // Problems the cursor detects itself are reported through this callback, so they throw the
    // same ToolError as the checks below.
    ArgumentCursor cursor (args, [] (const juce::String& problem) { fail (problem); });
    while (cursor.next())
    {
        const auto& arg = cursor.current();
        // The value is taken only when next is called, so flags that take none do not consume the
        // following argument.
        const auto next = [&] { return cursor.value(); };

        if (arg == "--help" || arg == "-h")  options.help = true;
        else if (arg == "--list")            options.list = true;
        else if (arg == "--rebuild")         options.rebuild = true;
        else if (arg == "--set")             options.settings.push_back (RenderOptions::parseSetting (next()));
        else if (arg == "--set-early")       options.earlySettings.push_back (RenderOptions::parseSetting (next()));
        else if (arg == "--set-dir")         options.setFolder = cwd.getChildFile (next());
        else if (arg == "--out")             options.outFolder = cwd.getChildFile (next());
        else if (arg == "--kits")            options.kitsFolder = cwd.getChildFile (next());
        else if (arg == "--dump")            options.dumpCase = next();
        else if (arg == "--jobs")
        {
            const auto text = next();
            // getIntValue alone would read "4x" as 4 and accept "-3". The digit check refuses
            // both, and the range refuses 0 and anything over 256. An empty value contains no
            // forbidden character but reads as 0, so the range check catches it.
            options.jobs = text.getIntValue();
            if (! text.containsOnly ("0123456789") || options.jobs < 1 || options.jobs > 256)
                fail ("--jobs takes a whole number from 1 to 256, not '" + text + "'");
        }
        else if (arg == "--modes")
        {
            // Lowercased first, so "Classic,PRECISE" is accepted, and empty items from stray
            // commas are dropped; a later --modes replaces the earlier list rather than adding to
            // it.
            options.modes = juce::StringArray::fromTokens (next().toLowerCase(), ",", "");
            options.modes.removeEmptyStrings();
            for (const auto& mode : options.modes)
                if (mode != "classic" && mode != "precise")
                    fail ("--modes takes classic, precise or both, not '" + mode + "'");
        }
        else if (arg == "--cases")
        {
            const auto known = caseNames();
            for (auto name : juce::StringArray::fromTokens (next(), ",", ""))
            {
                name = name.trim();
                // A trailing * matches every case starting with the stem; otherwise the trimmed
                // name must match exactly, so "ab*" takes each case beginning "ab".
                const bool prefix = name.endsWithChar ('*');
                const auto stem = name.trimCharactersAtEnd ("*");
                int found = 0;
                for (const auto& candidate : known)
                    if (prefix ? candidate.startsWith (stem) : candidate == name)
                    {
                        // Each case is kept once and in the order first matched, even when several
                        // names or repeated --cases options match it.
                        options.cases.addIfNotAlreadyThere (candidate);
                        ++found;
                    }
                // A name that matches nothing fails at once, listing every known case.
                if (found == 0)
                    fail ("--cases: no case '" + name + "'; the cases are " + known.joinIntoString (", "));
            }
        }
        else
            fail ("unknown option " + arg);
    }

    // Checked after the loop against the final value, since a later --dump replaces an earlier
    // one; when --cases named others, the dump case joins them.
    if (options.dumpCase.isNotEmpty() && ! caseNames().contains (options.dumpCase))
        fail ("--dump: no case '" + options.dumpCase + "'; the cases are " + caseNames().joinIntoString (", "));
    // A dump alone runs only its own case.
    if (options.dumpCase.isNotEmpty())
        options.cases.addIfNotAlreadyThere (options.dumpCase);
    return options;
}

} // namespace tamberlo::accuracy
