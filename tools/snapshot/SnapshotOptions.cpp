/*
 * Parses the tamberlo-snapshot command line into SnapshotOptions, returning the first problem as a
 * message, and supplies the usage text. Arguments are read left to right. Options that take a
 * value consume the next argument, relative paths are resolved against the current working
 * directory, and the one bare argument becomes the output PNG.
 */
#include "SnapshotOptions.h"

namespace tamberlo
{

const char* SnapshotOptions::usage()
{
    return "usage: tamberlo-snapshot OUT.png [--width W] [--state FILE] [--input FILE]\n"
           "                         [--learn-target FILE]... [--learn-bleed FILE]... [--window SECONDS]\n"
           "       tamberlo-snapshot --write-demo FOLDER\n"
           "\n"
           "Builds a plug-in instance, loads a saved state, plays each learn file with LEARN HIT or LEARN BLEED\n"
           "active, plays the input, and writes a PNG of the whole editor window W pixels wide (768...2560,\n"
           "default 1280). --window also shows the editor in a real window for that many seconds (needs a display).\n"
           "--write-demo writes kick.wav, snare.wav and drums.wav (a kick mic with snare and hi-hat bleed).\n";
}

juce::String SnapshotOptions::parse (const juce::StringArray& args, SnapshotOptions& options)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Moves i past the consumed argument. At the end of the list it returns false and leaves i
        // unchanged.
        const auto value = [&] (juce::String& text) -> bool
        {
            if (i + 1 >= args.size())
                return false;
            text = args[++i];
            return true;
        };
        // getChildFile keeps an absolute path and joins a relative one to the working directory.
        const auto file = [] (const juce::String& path)
        {
            return juce::File::getCurrentWorkingDirectory().getChildFile (path);
        };

        juce::String text;
        if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--width")
        {
            // Only digits are allowed, so "800px", "-900" and "1e3" are rejected before the 768 to
            // 2560 range check.
            if (! value (text) || ! text.containsOnly ("0123456789") || text.getIntValue() < 768 || text.getIntValue() > 2560)
                return "--width takes a whole number of pixels from 768 to 2560";
            options.width = text.getIntValue();
        }
        else if (arg == "--window")
        {
            // Digits and dots only, so a sign or an exponent fails; "0" fails the check for a
            // value above zero.
            if (! value (text) || ! text.containsOnly ("0123456789.") || text.getDoubleValue() <= 0.0)
                return "--window takes a number of seconds above 0";
            options.windowSeconds = text.getDoubleValue();
        }
        else if (arg == "--state" || arg == "--input" || arg == "--learn-target" || arg == "--learn-bleed"
                 || arg == "--write-demo")
        {
            // An empty value is rejected just like a missing one.
            if (! value (text) || text.isEmpty())
                return arg + " needs a file name";
            if (arg == "--state")
                options.state = file (text);
            else if (arg == "--input")
                options.input = file (text);
            else if (arg == "--write-demo")
                options.demoFolder = file (text);
            else
                options.learnFiles.push_back ({ file (text), arg == "--learn-target" });
        }
        else if (arg.startsWith ("-"))
            return "unknown option " + arg;
        else if (options.output == juce::File())
            options.output = file (arg);
        else
            return "only one output file, got " + arg;
    }

    // A help or demo run needs no output file.
    if (! options.help && options.demoFolder == juce::File() && options.output == juce::File())
        return "no output file given";
    return {};
}

} // namespace tamberlo
