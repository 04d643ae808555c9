#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tamberlo
{

/** Walks a tool's command line one option at a time, handing an option the value that follows it. */
class ArgumentCursor
{
public:
    /** `fail` reports a missing value and must throw. */
    ArgumentCursor (const juce::StringArray& argsToRead, std::function<void (const juce::String&)> failToUse)
        : args (argsToRead), fail (std::move (failToUse)) {}

    /** Moves to the next argument; false after the last. */
    bool next() { return ++index < args.size(); }

    const juce::String& current() const { return args.getReference (index); }

    /** The argument after the current one, which it then skips. */
    juce::String value()
    {
        if (index + 1 >= args.size() || args[index + 1].isEmpty())
            fail (current() + " needs a value");
        return args[++index];
    }

private:
    const juce::StringArray& args;
    std::function<void (const juce::String&)> fail;
    int index = -1;
};

} // namespace tamberlo
