// tamberlo-accuracy: how well the trigger places, finds and weighs real drum hits.
#include "AccuracyTool.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    // The plug-in's parameter tree expects a message manager, as it has inside any host.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return tamberlo::accuracy::runAccuracyTool (args, std::cout, std::cerr);
}
