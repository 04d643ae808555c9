// Runs the host tests, or with --describe prints what a host sees when it loads the bundle.
#include "HostedPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <iostream>

int main (int argc, char** argv)
{
    // Without an application object, Xlib's default error handler would end the process on harmless errors.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    if (argc > 1 && juce::String (argv[1]) == "--describe")
    {
        try
        {
            std::cout << tamberlo::host::describeForHumans() << std::endl;
            return 0;
        }
        catch (const std::exception& e)
        {
            std::cerr << e.what() << std::endl;
            return 1;
        }
    }

    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
