/*
 * Turns the command-line arguments into a RenderOptions without opening any file. parse walks the
 * arguments through an ArgumentCursor and resolves every file path against the working directory.
 * It converts numbers with parseInteger and parsePositive. Kit options are offered to options.kit
 * before anything is treated as unknown or as INPUT. Every error goes through fail, which throws
 * ToolError with a pointer to --help, so callers see one exception type. After the loop, the kit
 * options check the whole result, and a demo run rejects single-file outputs.
 */
#include "RenderOptions.h"
#include "ArgumentCursor.h"
#include "ToolError.h"

namespace tamberlo
{

namespace
{
    // Longer blocks could hold more hit decisions than the plug-in's hit queue (511) keeps between drains.
    constexpr int largestBlock = 16384;

    [[noreturn]] void fail (const juce::String& message)
    {
        // Appending the help hint here gives every parse error, including the cursor's own, the
        // same ending.
        throw ToolError ((message + " (see tamberlo-render --help)").toStdString());
    }

    int parseInteger (const juce::String& option, const juce::String& text, int low, int high)
    {
        const auto trimmed = text.trim();
        // Only plain digits are taken, so signs and inner spaces fail. Nine digits at most keeps
        // getIntValue within int before the range test: "--block 0" and "--ppq 99999999999" both
        // fail.
        if (! trimmed.containsOnly ("0123456789") || trimmed.isEmpty() || trimmed.length() > 9
            || trimmed.getIntValue() < low || trimmed.getIntValue() > high)
            fail (option + " takes a whole number from " + juce::String (low) + " to " + juce::String (high)
                  + ", not '" + text + "'");
        return trimmed.getIntValue();
    }

    double parsePositive (const juce::String& option, const juce::String& text, double low, double high)
    {
        const auto value = text.getDoubleValue();
        // The first non-space character must be a digit, so "-5", "+5" and ".5" fail. The negated
        // range test fails anything outside low to high inclusive.
        if (! juce::CharacterFunctions::isDigit (text.trim()[0]) || ! (value >= low && value <= high))
            fail (option + " takes a number from " + juce::String (low) + " to " + juce::String (high)
                  + ", not '" + text + "'");
        return value;
    }
}

// Returns one static string literal; nothing is built, so it can be printed whether or not parsing
// succeeded.
const char* RenderOptions::usage()
{
    return
        "usage: tamberlo-render [INPUT] [--sidechain FILE] [--program N|NAME] [--state FILE] [--set ID=VALUE]...\n"
        "                       [--clear-target] [--clear-bleed] [--learn-target FILE]...\n"
        "                       [--learn-bleed FILE [--learn-sidechain FILE]]...\n"
        "                       [--auto-fit] [--save-state FILE]\n"
        "                       [--midi OUT.mid] [--hits OUT.csv] [--audio OUT.wav] [--block N]\n"
        "                       [--bpm BPM] [--ppq TICKS] [--quiet] [--json]\n"
        "       tamberlo-render --kit DRUM=FILE... [--kit-learn DRUM=FILE]... [--kit-learn-bleed DRUM=FILE]...\n"
        "                       [--set ID=VALUE]... [--kit-set DRUM:ID=VALUE]... [--jobs N] [--block N]\n"
        "                       [--midi OUT.mid] [--hits OUT.csv] [--bpm BPM] [--ppq TICKS] [--quiet] [--json]\n"
        "\n"
        "Runs the Tamberlo drum trigger over a WAV, AIFF, FLAC or Ogg Vorbis recording (mono or stereo) exactly\n"
        "as a host would, and writes the MIDI notes it sends, a CSV of every hit decision and the processed audio,\n"
        "all lined up with the input (the plug-in's latency is compensated). Without INPUT it renders a built-in\n"
        "demo into ./tamberlo-demo/.\n"
        "\n"
        "  --sidechain FILE       the bleed source's own microphone, fed to the \"Bleed Sidechain\" input\n"
        "  --program N|NAME       a factory program by index (0-8) or name\n"
        "  --state FILE           a saved plug-in state (as written by --save-state or stored by a host)\n"
        "  --set ID=VALUE         a parameter in its own units, after program and state (e.g. threshold=-24)\n"
        "  --clear-target         forget the learned target sound and level range (of --state) before learning\n"
        "  --clear-bleed          forget the learned bleed sound before learning\n"
        "  --learn-target FILE    play FILE first with LEARN HIT on (repeatable)\n"
        "  --learn-bleed FILE     play FILE first with LEARN BLEED on (repeatable)\n"
        "  --learn-sidechain FILE the sidechain microphone recorded with the --learn-bleed FILE just before it:\n"
        "                         in Precise, bleed learned with it tells how loud the sidechain's drum bleeds\n"
        "  --auto-fit             fit threshold and input range to the learned hits\n"
        "  --save-state FILE      write the resulting plug-in state, loadable by a host\n"
        "  --midi OUT.mid         Standard MIDI File of the notes (by default one tick per sample: 120 bpm with\n"
        "                         24000 ticks per quarter at 48 kHz, 22050 at 44.1 kHz; 240 bpm at 96 kHz)\n"
        "  --hits OUT.csv         every hit decision, in the input's timeline\n"
        "  --audio OUT.wav        the processed audio (.wav or .aiff), same length and rate as the input\n"
        "  --block N              host block size in samples (default 512)\n"
        "  --bpm BPM, --ppq TICKS tempo and resolution of the MIDI file\n"
        "  --quiet                print nothing but errors\n"
        "  --json                 print the summary as one JSON object\n"
        "\n"
        "Kit mode: a multitrack drum recording, one stem per drum, to one MIDI file with a track per drum.\n"
        "Each drum starts from its own factory program and note; the other stems, each scaled to its measured\n"
        "bleed into this drum's microphone, are its bleed sidechain. Without --kit-learn a drum learns its sound\n"
        "from its hits that no other stem explains, and its bleed from hits another stem clearly dominates,\n"
        "then fits its threshold and input range (AUTO-FIT); sound match stays off unless --set turns it on.\n"
        "  --kit DRUM=FILE        a drum's stem; the drums are kick (36), kick-sub (35), snare (38),\n"
        "                         snare-bottom (40), tom1 (48), tom2 (45), tom3 (43), floor (41)\n"
        "  --kit-learn DRUM=FILE  learn that drum's sound from FILE instead of from the take\n"
        "  --kit-learn-bleed DRUM=FILE  learn that drum's bleed from FILE instead of from the take\n"
        "  --kit-set DRUM:ID=VALUE  a parameter of one drum, after --set (e.g. snare:sensitivity=60, kick:note=35)\n"
        "  --jobs N               drums processed at once (default: one per core); the results do not depend on it\n"
        "  --hits OUT.csv         every drum's hit decisions, with a drum column\n"
        "\n"
        "Exit status: 0 on success, 2 on any error (nothing is left half-written).\n";
}

RenderOptions::Setting RenderOptions::parseSetting (const juce::String& assignment)
{
    // Splits at the first '=', so the value may itself contain '='. For example, " threshold = -24
    // " gives the id "threshold" and the value "-24".
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    // Without '=' the left part would be the whole text, so the presence of '=' is tested
    // separately; "=5" fails for its empty id.
    if (! assignment.contains ("=") || id.isEmpty())
        fail ("--set takes ID=VALUE, not '" + assignment + "'");
    return { id, assignment.fromFirstOccurrenceOf ("=", false, false).trim() };
}

RenderOptions RenderOptions::parse (const juce::StringArray& args)
{
    RenderOptions options;
    // Relative paths are taken against the working directory at parse time; getChildFile keeps
    // absolute ones as given.
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    // The cursor reports its own problems through fail, so they too carry the help hint.
    ArgumentCursor cursor (args, [] (const juce::String& problem) { fail (problem); });
    while (cursor.next())
    {
        const auto& arg = cursor.current();
        // Options that take a value read it through these lambdas, which reach the cursor only in
        // the branch whose option matched.
        const auto next = [&] { return cursor.value(); };
        const auto nextFile = [&] { return cwd.getChildFile (next()); };

        // Named options are tested first. Then the argument is offered to options.kit.take, which
        // returns true when it consumed the argument, so shared options such as --midi, --hits and
        // --set are read above for both modes. After that, a dash-prefixed argument other than a
        // lone "-" is unknown, the first plain argument becomes INPUT and a second one fails.
        // Numbers are bounded: block 1 to largestBlock, bpm 1 to 1000, ticks per quarter 24 to
        // 32767. Learn files are appended in command-line order, true marking a target file.
        if (arg == "--help" || arg == "-h")              options.help = true;
        else if (arg == "--sidechain")                   options.sidechain = nextFile();
        else if (arg == "--program")                     options.program = next();
        else if (arg == "--state")                       options.state = nextFile();
        else if (arg == "--learn-target")                options.learnFiles.push_back ({ nextFile(), true });
        else if (arg == "--learn-bleed")                 options.learnFiles.push_back ({ nextFile(), false });
        else if (arg == "--learn-sidechain")
        {
            // A sidechain attaches only to the latest learn entry, and only if that entry is a
            // bleed file without one yet. "--learn-bleed a.wav --learn-sidechain b.wav" works,
            // while a second --learn-sidechain, or one after --learn-target, fails.
            if (options.learnFiles.empty() || options.learnFiles.back().asTarget
                || options.learnFiles.back().sidechain != juce::File())
                fail ("--learn-sidechain gives the sidechain of the --learn-bleed FILE just before it");
            options.learnFiles.back().sidechain = nextFile();
        }
        else if (arg == "--clear-target")                options.clearTarget = true;
        else if (arg == "--clear-bleed")                 options.clearBleed = true;
        else if (arg == "--auto-fit")                    options.autoFit = true;
        else if (arg == "--save-state")                  options.saveState = nextFile();
        else if (arg == "--midi")                        options.midi = nextFile();
        else if (arg == "--hits")                        options.hits = nextFile();
        else if (arg == "--audio")                       options.audio = nextFile();
        else if (arg == "--block")                       options.blockSize = parseInteger (arg, next(), 1, largestBlock);
        else if (arg == "--bpm")                         options.bpm = parsePositive (arg, next(), 1.0, 1000.0);
        else if (arg == "--ppq")                         options.ticksPerQuarter = parseInteger (arg, next(), 24, 32767);
        else if (arg == "--quiet" || arg == "-q")        options.quiet = true;
        else if (arg == "--json")                        options.json = true;
        else if (arg == "--set")                         options.settings.push_back (parseSetting (next()));
        else if (options.kit.take (arg, cursor, cwd)) {}
        else if (arg.startsWith ("-") && arg.length() > 1)
            fail ("unknown option " + arg);
        else if (options.input == juce::File())
            options.input = cwd.getChildFile (arg);
        else
            fail ("more than one INPUT file given ('" + arg + "')");
    }

    // The kit checks run once the whole command line has been read, so every option is available
    // to them.
    options.kit.check (options);
    // Only demo runs outside kit mode reach this check: "tamberlo-render --midi out.mid" with no
    // INPUT fails, while the same with a file does not.
    if (options.isDemo() && ! options.kit.isKit())
    {
        // The demo writes everything into its own folder; asking for single outputs needs a file to render.
        for (const auto& [given, name] : { std::pair { options.sidechain, "--sidechain" }, { options.midi, "--midi" },
                                           { options.hits, "--hits" }, { options.audio, "--audio" },
                                           { options.saveState, "--save-state" } })
            if (given != juce::File())
                fail (juce::String (name) + " needs an INPUT file (without one the demo writes all its outputs into ./tamberlo-demo/)");
    }
    return options;
}

} // namespace tamberlo
