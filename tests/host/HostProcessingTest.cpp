#include "HostedPlugin.h"
#include "../support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <thread>
#include <vector>

using namespace tamberlo::host;

namespace
{
    using Set = juce::AudioChannelSet;

    /** Kicks every 125 ms over hi-hat bleed on the main channels, a hi-hat on the sidechain, looped. */
    struct DrumTrack
    {
        explicit DrumTrack (double sampleRate)
            : length ((int) sampleRate), main (tamberlo::test::silence (length)), side (tamberlo::test::silence (length))
        {
            const int spacing = length / 8;
            for (int at = 0; at < length; at += spacing)
            {
                tamberlo::test::addKick (main, at, sampleRate, 0.3f + 0.08f * (float) (at / spacing), 60.0, 0.05);
                tamberlo::test::addNoiseBurst (main, at + spacing / 2, sampleRate, 0.05f, 0.02, (uint32_t) at + 1);
                tamberlo::test::addNoiseBurst (side, at + spacing / 2, sampleRate, 0.4f, 0.02, (uint32_t) at + 1);
            }
        }

        /** Fills the main channels and, if there are more, the sidechain channels. */
        void fill (juce::AudioBuffer<float>& block, int numMainChannels, int64_t& position) const
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto at = (size_t) ((position + i) % length);
                for (int ch = 0; ch < block.getNumChannels(); ++ch)
                    block.setSample (ch, i, ch < numMainChannels ? main[at] : side[at]);
            }
            position += block.getNumSamples();
        }

        int length;
        tamberlo::test::Signal main, side;
    };

    /** Everything a host can check about one processed block; failures are described for the test message. */
    struct BlockChecker
    {
        std::map<std::pair<int, int>, int> soundingNotes; // (channel, note) -> note-ons minus note-offs
        int noteOns = 0;
        juce::StringArray faults;

        void check (const juce::AudioBuffer<float>& block, const juce::MidiBuffer& midi, const juce::String& where)
        {
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    if (! std::isfinite (block.getSample (ch, i)))
                        return fault (where + ": non-finite sample at " + juce::String (i) + " of channel " + juce::String (ch));

            for (const auto event : midi)
            {
                const auto message = event.getMessage();
                if (event.samplePosition < 0 || event.samplePosition >= std::max (block.getNumSamples(), 1))
                    fault (where + ": event at " + juce::String (event.samplePosition) + " outside the block");
                if (! message.isNoteOnOrOff())
                {
                    fault (where + ": unexpected message " + message.getDescription());
                    continue;
                }
                if (! juce::isPositiveAndNotGreaterThan (message.getNoteNumber(), 127)
                    || ! juce::isPositiveAndNotGreaterThan (message.getChannel() - 1, 15))
                    fault (where + ": note out of range " + message.getDescription());
                if (message.isNoteOn (true) && ! juce::isPositiveAndNotGreaterThan ((int) message.getVelocity() - 1, 126))
                    fault (where + ": velocity out of range " + message.getDescription());

                soundingNotes[{ message.getChannel(), message.getNoteNumber() }] += message.isNoteOn() ? 1 : -1;
                noteOns += message.isNoteOn() ? 1 : 0;
            }
        }

        void fault (const juce::String& text)
        {
            if (faults.size() < 10)
                faults.add (text);
        }

        juce::String unbalancedNotes() const
        {
            juce::StringArray unbalanced;
            for (const auto& [key, count] : soundingNotes)
                if (count != 0)
                    unbalanced.add ("channel " + juce::String (key.first) + " note " + juce::String (key.second) + ": "
                                    + juce::String (count));
            return unbalanced.joinIntoString ("; ");
        }
    };

    /** A note the host plays into the plug-in in some blocks, on and off inside the same block. */
    void addIncomingNote (juce::MidiBuffer& midi, int blockLength)
    {
        midi.addEvent (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 90), 0);
        midi.addEvent (juce::MidiMessage::noteOff (2, 50), blockLength - 1);
    }

    void setToRandomValue (juce::AudioProcessorParameter& parameter, std::minstd_rand& random)
    {
        parameter.setValueNotifyingHost ((float) (random() % 1001) / 1000.0f);
    }

    int rateFactor (double sampleRate) { return sampleRate <= 60000.0 ? 1 : sampleRate <= 120000.0 ? 2 : 4; }
}

// Every rate a host may run at, every block size from one sample to the announced maximum, mono and
// stereo, with and without the sidechain, MIDI thru on and off, and a parameter changed before every block.
// (A block longer than announced breaks the VST3 contract: the framework's wrapper copies it into buffers
// of the announced size before the plug-in sees it, so that case is tested on the processor directly.)
TEST (HostProcessing, anyRateBlockSizeAndLayoutGivesFiniteAudioAndWellFormedNotes)
{
    const double rates[] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
    constexpr int preparedBlockSize = 4096;
    const int blockSizes[] { 1, 17, 64, 512, preparedBlockSize };

    for (const auto& main : { Set::mono(), Set::stereo() })
        for (const auto& sidechain : { Set::disabled(), Set::stereo() })
        {
            auto plugin = loadBundle();
            ASSERT_TRUE (plugin->setBusesLayout (makeLayout (main, sidechain)));
            const auto parameters = ownParameters (*plugin);
            std::minstd_rand random (3);
            BlockChecker checker;

            for (size_t r = 0; r < std::size (rates); ++r)
            {
                const auto rate = rates[r];
                const auto where = main.getDescription() + (sidechain.isDisabled() ? "" : " + sidechain") + " at "
                                   + juce::String (rate);
                setParameterValue (*plugin, "MIDI Thru", (float) (r % 2));
                prepare (*plugin, rate, preparedBlockSize);
                EXPECT_EQ (plugin->getLatencySamples(), 768 * rateFactor (rate)) << where;

                const DrumTrack track (rate);
                int64_t position = 0;
                for (const int n : blockSizes)
                {
                    juce::AudioBuffer<float> block (std::max (plugin->getTotalNumInputChannels(),
                                                              plugin->getTotalNumOutputChannels()), n);
                    for (int done = 0; done < std::max (n, 2048); done += n)
                    {
                        setToRandomValue (*parameters[(int) (random() % (unsigned) parameters.size())], random);
                        track.fill (block, main.size(), position);
                        juce::MidiBuffer midi;
                        if (random() % 4 == 0)
                            addIncomingNote (midi, n);
                        plugin->processBlock (block, midi);
                        checker.check (block, midi, where + ", blocks of " + juce::String (n));
                    }
                }
            }
            EXPECT_TRUE (checker.faults.isEmpty()) << checker.faults.joinIntoString ("\n");
            EXPECT_GT (checker.noteOns, 0) << main.getDescription() << (sidechain.isDisabled() ? "" : " + sidechain");
        }
}

// A long session with automation arriving from another thread while blocks run: every note that
// starts also ends, with MIDI thru on (the host's own notes pass) and off.
TEST (HostProcessing, everyNoteOnHasItsNoteOffOverALongAutomatedRun)
{
    for (const bool thru : { false, true })
    {
        auto plugin = loadBundle();
        ASSERT_TRUE (plugin->setBusesLayout (makeLayout (Set::stereo(), Set::stereo())));
        setParameterValue (*plugin, "MIDI Thru", thru ? 1.0f : 0.0f);
        prepare (*plugin, 48000.0, 512);

        auto automated = ownParameters (*plugin);
        automated.removeFirstMatchingValue (findParameter (*plugin, "MIDI Thru"));

        std::atomic<bool> running { true };
        std::thread automation ([&]
        {
            std::minstd_rand random (5);
            while (running)
            {
                setToRandomValue (*automated[(int) (random() % (unsigned) automated.size())], random);
                std::this_thread::sleep_for (std::chrono::microseconds (300));
            }
        });

        const DrumTrack track (48000.0);
        BlockChecker checker;
        int64_t position = 0;
        const int blockSizes[] { 512, 480, 64, 1, 333, 512 };
        for (int b = 0; position < 48000 * 30; ++b)
        {
            const int n = blockSizes[b % (int) std::size (blockSizes)];
            juce::AudioBuffer<float> block (4, n);
            track.fill (block, 2, position);
            juce::MidiBuffer midi;
            if (b % 7 == 0)
                addIncomingNote (midi, n);
            plugin->processBlock (block, midi);
            checker.check (block, midi, juce::String ("block ") + juce::String (b));
        }
        running = false;
        automation.join();

        // Two seconds of silence let the longest note (1 s, plus the look-ahead) end.
        for (int b = 0; b < 200; ++b)
        {
            juce::AudioBuffer<float> block (4, 512);
            block.clear();
            juce::MidiBuffer midi;
            plugin->processBlock (block, midi);
            checker.check (block, midi, "tail");
        }

        const auto where = juce::String (thru ? "thru on" : "thru off");
        EXPECT_TRUE (checker.faults.isEmpty()) << where << "\n" << checker.faults.joinIntoString ("\n");
        EXPECT_GT (checker.noteOns, 50) << where;
        EXPECT_EQ (checker.unbalancedNotes(), "") << where;
    }
}

// A block of NaNs from whatever runs before the plug-in, on the main and the sidechain input: its output
// is silence, nothing non-finite comes out, and every kick after it triggers as if the block had been clean.
TEST (HostProcessing, aBlockOfNaNsIsSilencedAndLaterKicksTriggerAsBefore)
{
    constexpr int blockSize = 512, numBlocks = 200, badBlock = 50;
    struct Heard
    {
        std::vector<std::pair<int64_t, int>> notes; // (sample, velocity) of every note-on
        std::vector<float> firstChannel;
        BlockChecker checker;
    };

    const auto play = [] (bool withBadBlock)
    {
        auto plugin = loadBundle();
        EXPECT_TRUE (plugin->setBusesLayout (makeLayout (Set::stereo(), Set::stereo())));
        prepare (*plugin, 48000.0, blockSize);

        const DrumTrack track (48000.0);
        Heard heard;
        int64_t position = 0;
        for (int b = 0; b < numBlocks; ++b)
        {
            juce::AudioBuffer<float> block (4, blockSize);
            track.fill (block, 2, position);
            if (withBadBlock && b == badBlock)
                for (int ch = 0; ch < block.getNumChannels(); ++ch)
                    juce::FloatVectorOperations::fill (block.getWritePointer (ch), std::numeric_limits<float>::quiet_NaN(),
                                                       blockSize);

            juce::MidiBuffer midi;
            plugin->processBlock (block, midi);
            // The sidechain's channels are input only: the host reads back the main pair.
            const juce::AudioBuffer<float> output (block.getArrayOfWritePointers(), 2, blockSize);
            heard.checker.check (output, midi, "block " + juce::String (b));
            for (const auto event : midi)
                if (event.getMessage().isNoteOn())
                    heard.notes.push_back ({ (int64_t) b * blockSize + event.samplePosition, event.getMessage().getVelocity() });
            heard.firstChannel.insert (heard.firstChannel.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }
        return heard;
    };

    const auto clean = play (false), spoilt = play (true);
    constexpr int latency = 768;
    constexpr int64_t badStart = (int64_t) badBlock * blockSize, badEnd = badStart + blockSize;

    const auto notesAfterBadBlock = [&] (const Heard& heard)
    {
        std::vector<std::pair<int64_t, int>> later;
        for (const auto& note : heard.notes)
            if (note.first >= badEnd + latency)
                later.push_back (note);
        return later;
    };
    EXPECT_GT (notesAfterBadBlock (clean).size(), 5u);
    EXPECT_EQ (notesAfterBadBlock (spoilt), notesAfterBadBlock (clean));
    EXPECT_TRUE (spoilt.checker.faults.isEmpty()) << spoilt.checker.faults.joinIntoString ("\n");

    for (auto i = badStart + latency; i < badEnd + latency; ++i)
        ASSERT_EQ (spoilt.firstChannel[(size_t) i], 0.0f) << "output of the bad block at " << i;
}
