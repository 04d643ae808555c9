/*
 * Feeds a mono kick track, copied to both channels, through the processor in host blocks of three
 * sizes. For each size it checks that every kick yields exactly one note-on, on channel 10 with
 * note 36, at the kick's sample plus the reported latency. It also checks that the editor link
 * holds one hit per kick.
 */
#include "processor/TamberloProcessor.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

using namespace tamberlo;
using namespace tamberlo::test;

TEST (TriggerEndToEnd, twoKicksBecomeTwoNotesAtTheirSamplesInTheHostBuffer)
{
    // The host block is as long as prepared, or longer than the chunk length and cut into chunks.
    struct Case { int preparedBlock, hostBlock; };
    for (const auto c : { Case { 8192, 8192 }, Case { 256, 8192 }, Case { 256, 3000 } })
    {
        TamberloProcessor processor;
        processor.prepareToPlay (48000.0, c.preparedBlock);
        const int latency = processor.getLatencySamples();
        ASSERT_EQ (latency, 768);

        const int length = 8192;
        const int kicks[] { 700, 5000 };
        Signal kick = silence (length);
        for (const int at : kicks)
            addKick (kick, at, 48000.0, 0.5f, 60.0, 0.02);

        std::vector<int> noteOns;
        for (int start = 0; start < length; start += c.hostBlock)
        {
            // The last block may be short: with 3000-sample blocks the chunks start at 0, 3000 and
            // 6000, and the last holds 8192 − 6000 = 2192 samples.
            const int n = std::min (c.hostBlock, length - start);
            juce::AudioBuffer<float> buffer (2, n);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, kick.data() + start, n);

            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            for (const auto metadata : midi)
                if (metadata.getMessage().isNoteOn())
                {
                    // Converts the block-relative position to an absolute one: the second kick's
                    // note, 5000 + 768 = 5768, arrives in the block starting at 3000, at position
                    // 2768.
                    noteOns.push_back (start + metadata.samplePosition);
                    EXPECT_EQ (metadata.getMessage().getChannel(), 10);
                    EXPECT_EQ (metadata.getMessage().getNoteNumber(), 36);
                }
        }

        EXPECT_EQ (noteOns, (std::vector<int> { kicks[0] + latency, kicks[1] + latency }))
            << "prepared " << c.preparedBlock << ", host blocks of " << c.hostBlock;
        EXPECT_EQ (processor.getEditorLink().getNumHitsReady(), 2);
    }
}
