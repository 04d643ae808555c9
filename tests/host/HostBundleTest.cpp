/*
 * Loads the plug-in bundle through the hosting helpers and checks it as a host would see it. The
 * checks cover its description and MIDI flags, its buses and the layouts they accept, the nine
 * factory programs, and the parameter tree and order. They also cover the reported latency, with
 * audio delayed by exactly that amount, and MIDI thru. Each test loads its own instance, so
 * parameter changes in one test do not reach the next.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

using namespace tamberlo::host;

namespace
{
    using Set = juce::AudioChannelSet;

    // The main input comes first and the sidechain second, matching the bus order checked in
    // busesAndLayouts.
    juce::AudioProcessor::BusesLayout layout (Set in, Set out, Set sidechain)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses = { in, sidechain };
        l.outputBuses = { out };
        return l;
    }
}

TEST (HostBundle, identityAsTheHostSeesIt)
{
    // The description and the loaded instance must agree on the name. The plug-in both accepts and
    // produces MIDI even though it is not an instrument.
    const auto description = describeBundle();
    EXPECT_EQ (description.name, "Tamberlo");
    EXPECT_EQ (description.manufacturerName, "Quorvane");
    EXPECT_EQ (description.version, "0.1.0");
    EXPECT_EQ (description.category, "Fx|Dynamics|Tools");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");

    auto plugin = loadBundle();
    EXPECT_EQ (plugin->getName(), "Tamberlo");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
}

TEST (HostBundle, busesAndLayouts)
{
    auto plugin = loadBundle();
    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (true, 1)->getName(), "Bleed Sidechain");


    struct Case { Set in, out, sidechain; bool accepted; };
    // Accepted layouts are mono or stereo in and out with the sidechain off, mono or stereo, plus
    // mono in to stereo out. Refused layouts are stereo in to mono out and any three-channel LCR
    // bus, main or sidechain.
    const Case cases[] {
        { Set::stereo(), Set::stereo(), Set::disabled(), true },
        { Set::mono(), Set::mono(), Set::disabled(), true },
        { Set::stereo(), Set::stereo(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), Set::disabled(), true },
        { Set::stereo(), Set::mono(), Set::disabled(), false },
        { Set::createLCR(), Set::createLCR(), Set::disabled(), false },
        { Set::stereo(), Set::stereo(), Set::createLCR(), false },
    };
    for (const auto& c : cases)
    {
        const auto wanted = layout (c.in, c.out, c.sidechain);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (wanted), c.accepted)
            << c.in.getDescription() << " / " << c.out.getDescription() << " / " << c.sidechain.getDescription();

        // A refused layout must leave the plug-in as it was; an accepted one is what the host then gets.
        const auto before = plugin->getBusesLayout();
        EXPECT_EQ (plugin->setBusesLayout (wanted), c.accepted);
        // Comparing the whole layout checks every bus, so any partial change on a refusal fails
        // here.
        EXPECT_TRUE (plugin->getBusesLayout() == (c.accepted ? wanted : before));
    }
}

TEST (HostBundle, nineFactoryProgramsThatChangeTheParameters)
{
    auto plugin = loadBundle();
    juce::StringArray names;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        names.add (plugin->getProgramName (i));
    EXPECT_EQ (names.joinIntoString ("|"), "Default|Kick In|Kick Out / Sub|Snare Top|Snare Bottom|Rack Tom|Floor Tom|"
                                           "Overheads -> Kick|Live / Tight Gate");

    // Program 3, Snare Top, gives a threshold of −26 dB, and program 0, Default, brings back −30
    // dB. Selecting a program therefore writes parameter values, not just the index.
    plugin->setCurrentProgram (3);
    EXPECT_EQ (plugin->getCurrentProgram(), 3);
    EXPECT_EQ (findParameter (*plugin, "Threshold")->getCurrentValueAsText(), "-26.0 dB");
    plugin->setCurrentProgram (0);
    EXPECT_EQ (findParameter (*plugin, "Threshold")->getCurrentValueAsText(), "-30.0 dB");
}

TEST (HostBundle, parametersInSevenGroupsThenDetectionModeThenTheWrappersOwn)
{
    auto plugin = loadBundle();
    int grouped = 0;
    juce::StringArray groupNames;
    for (auto* group : plugin->getParameterTree().getSubgroups (false))
    {
        groupNames.add (group->getName());
        grouped += group->getParameters (false).size();
    }
    // Only the top-level subgroups are walked, each counted without recursion, giving 36
    // parameters across the seven groups.
    EXPECT_EQ (grouped, 36);
    EXPECT_EQ (groupNames.joinIntoString (","), "Detection,Sound Match,Velocity,MIDI,Gate,Compressor,Output");
    EXPECT_EQ (plugin->getParameters().size(), 37 + 2); // the wrapper adds bypass and program change

    // A parameter added later stands outside the groups and after the first 36, so their indices hold.
    auto* detectMode = findParameter (*plugin, "Detection Mode");
    ASSERT_NE (detectMode, nullptr);
    EXPECT_EQ (detectMode->getParameterIndex(), 36);
    EXPECT_EQ (detectMode->getCurrentValueAsText(), "Classic");
    EXPECT_NE (findParameter (*plugin, "Threshold"), nullptr);
    EXPECT_NE (findParameter (*plugin, "Output Gain"), nullptr);
    EXPECT_EQ (findParameter (*plugin, "Threshold")->getCurrentValueAsText(), "-30.0 dB");
}

TEST (HostBundle, latencyAndDelayedAudio)
{
    // Latency is 16 ms at every rate: 768 samples at 48 kHz, 1536 at 96 kHz and 3072 at 192 kHz.
    for (const auto& [rate, latency] : { std::pair { 48000.0, 768 }, std::pair { 96000.0, 1536 }, std::pair { 192000.0, 3072 } })
    {
        auto plugin = loadBundle (rate, 512);
        // The Gate parameter is set to 0 before prepareToPlay.
        setParameterValue (*plugin, "Gate", 0.0f);
        plugin->setRateAndBufferSizeDetails (rate, 512);
        plugin->prepareToPlay (rate, 512);
        EXPECT_EQ (plugin->getLatencySamples(), latency);

        // An impulse at sample 5 comes out exactly the latency later.
        const int length = latency + 512;
        juce::AudioBuffer<float> output (2, length);
        juce::MidiBuffer midi;
        for (int start = 0; start < length; start += 512)
        {
            // Each call gets a fresh, cleared block sized to every input channel, sidechain
            // included; only channel 0 is copied and compared.
            juce::AudioBuffer<float> block (plugin->getTotalNumInputChannels(), 512);
            block.clear();
            if (start == 0)
                block.setSample (0, 5, 1.0f);
            plugin->processBlock (block, midi);
            output.copyFrom (0, start, block, 0, 0, std::min (512, length - start));
        }
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (output.getSample (0, i), i == latency + 5 ? 1.0f : 0.0f) << "sample " << i << " at " << rate;
        plugin->releaseResources();
    }
}

TEST (HostBundle, midiThruPassesOrDropsIncomingNotes)
{
    for (const bool thru : { true, false })
    {
        auto plugin = loadBundle();
        setParameterValue (*plugin, "MIDI Thru", thru ? 1.0f : 0.0f);
        plugin->prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> block (plugin->getTotalNumInputChannels(), 512);
        block.clear();
        juce::MidiBuffer midi;
        // A note-on for note 64 on channel 3 is placed at sample 40. The same buffer carries the
        // plug-in's MIDI output after processBlock, so it is scanned afterwards.
        midi.addEvent (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 99), 40);
        plugin->processBlock (block, midi);

        int noteOns = 0;
        for (const auto event : midi)
            if (event.getMessage().isNoteOn() && event.getMessage().getNoteNumber() == 64)
                ++noteOns;
        // With thru on, exactly one such note-on remains; with thru off, none does.
        EXPECT_EQ (noteOns, thru ? 1 : 0) << (thru ? "thru on" : "thru off");
        plugin->releaseResources();
    }
}
