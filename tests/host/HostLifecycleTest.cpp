#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

using namespace tamberlo::host;

namespace
{
    juce::MemoryBlock savedState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }

    /** Runs blocks of a steady tone on its own thread, the way a host's audio thread does, until stopped. */
    struct AudioThread
    {
        explicit AudioThread (juce::AudioPluginInstance& pluginToRun)
            : plugin (pluginToRun), thread ([this] { run(); })
        {
        }

        ~AudioThread()
        {
            running = false;
            thread.join();
        }

        void run()
        {
            juce::AudioBuffer<float> block (plugin.getTotalNumInputChannels(), 256);
            juce::MidiBuffer midi;
            while (running)
            {
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (0, i, 0.5f * std::sin (0.05f * (float) (blocks * 256 + i)));
                midi.clear();
                plugin.processBlock (block, midi);
                for (int i = 0; i < block.getNumSamples(); ++i)
                    if (! std::isfinite (block.getSample (0, i)))
                        nonFinite = true;
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        }

        juce::AudioPluginInstance& plugin;
        std::atomic<bool> running { true };
        std::atomic<bool> nonFinite { false };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };
}

// What a host saves with a project, restored into a fresh instance, saves as exactly the same bytes.
TEST (HostLifecycle, savedStateRestoresIntoANewInstanceByteForByte)
{
    auto original = loadBundle();
    original->setCurrentProgram (5);
    setParameterValue (*original, "Threshold", -17.5f);
    setParameterValue (*original, "MIDI Note", 40.0f);
    setParameterValue (*original, "Gate", 0.0f);
    original->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    original->processBlock (block, midi);

    const auto state = savedState (*original);
    ASSERT_GT (state.getSize(), 0u);

    auto restored = loadBundle();
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (savedState (*restored) == state);
    EXPECT_EQ (findParameter (*restored, "Threshold")->getCurrentValueAsText(), "-17.5 dB");

    // And a second round trip through the restored instance changes nothing either.
    auto again = loadBundle();
    const auto restoredState = savedState (*restored);
    again->setStateInformation (restoredState.getData(), (int) restoredState.getSize());
    EXPECT_TRUE (savedState (*again) == state);
}

// A strict host's check: it saves, moves one parameter to an arbitrary normalised value, restores the saved
// state and reads that parameter back, for every parameter in turn. A switch left between its two legal
// values must come back too, not only behave as if it had.
TEST (HostLifecycle, restoringAStateGivesEveryParameterItsSavedValueBack)
{
    juce::Random random (37);
    const auto randomLegalValues = [&random] (juce::AudioPluginInstance& plugin)
    {
        // The value the parameter's own text names is one it can hold.
        for (auto* parameter : ownParameters (plugin))
            parameter->setValueNotifyingHost (parameter->getValueForText (parameter->getText (random.nextFloat(), 256)));
    };

    struct Case { const char* saved; std::function<void (juce::AudioPluginInstance&)> prepare; };
    const Case cases[] {
        { "defaults", [] (juce::AudioPluginInstance&) {} },
        { "a factory program", [] (juce::AudioPluginInstance& plugin) { plugin.setCurrentProgram (7); } },
        { "random legal values", randomLegalValues },
    };

    for (const auto& c : cases)
    {
        auto plugin = loadBundle();
        c.prepare (*plugin);
        const auto state = savedState (*plugin);

        for (auto* parameter : ownParameters (*plugin))
        {
            const float saved = parameter->getValue();
            parameter->setValueNotifyingHost (random.nextFloat());
            plugin->setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_NEAR (parameter->getValue(), saved, 1.0e-6f) << parameter->getName (64) << " from " << c.saved;
        }
    }
}

// Users open and close the plug-in window again and again while the transport runs.
TEST (HostLifecycle, theEditorReopensManyTimesWhileAudioRuns)
{
    auto plugin = loadBundle();
    plugin->prepareToPlay (48000.0, 256);
    const AudioThread audio (*plugin);

    for (int opening = 0; opening < 20; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "opening " << opening;
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        editor->setVisible (true);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        pumpMessages (40);
        EXPECT_EQ (plugin->getActiveEditor(), editor.get());
        editor.reset();
        pumpMessages (5);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }

    const int blocksBefore = audio.blocks;
    pumpMessages (50);
    EXPECT_GT (audio.blocks.load(), blocksBefore) << "the audio thread stalled";
    EXPECT_FALSE (audio.nonFinite.load());
}

// Hosts create instances for scanning, duplicate tracks and undo: many at once, many in a row.
TEST (HostLifecycle, manyInstancesComeAndGo)
{
    for (int round = 0; round < 3; ++round)
    {
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
        for (int i = 0; i < 8; ++i)
        {
            instances.push_back (loadBundle());
            instances.back()->prepareToPlay (i % 2 == 0 ? 48000.0 : 96000.0, 128);
        }
        for (size_t i = 0; i < instances.size(); ++i)
        {
            auto& plugin = *instances[i];
            EXPECT_EQ (plugin.getLatencySamples(), i % 2 == 0 ? 768 : 1536);
            juce::AudioBuffer<float> block (2, 128);
            block.clear();
            block.setSample (0, 3, 1.0f);
            juce::MidiBuffer midi;
            plugin.processBlock (block, midi);
            EXPECT_TRUE (std::isfinite (block.getMagnitude (0, 128)));
        }
        // Destroy in creation order, the reverse of what the scope would do.
        for (auto& instance : instances)
            instance.reset();
    }
}
