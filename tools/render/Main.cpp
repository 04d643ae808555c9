// tamberlo-render: the drum trigger over recordings, from the command line.
#include "RenderTool.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

int main (int argc, char* argv[])
{
    // The plug-in's parameter tree expects a message manager, as it has inside any host.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return tamberlo::runRenderTool (args, std::cout, std::cerr, isatty (STDERR_FILENO) != 0);
}
