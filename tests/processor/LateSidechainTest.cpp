#include "processor/TamberloProcessor.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

using namespace tamberlo;

namespace
{
    struct Played
    {
        std::vector<std::pair<int, int>> notes; // position, velocity
        std::vector<float> output;
        int publishedLag = 0;
        juce::String note;
    };

    /** Plays the kick microphone with the snare microphone on a mono sidechain, in 512-sample blocks. */
    Played play (const test::KickAndSnareMics& mics, bool sidechainRejection)
    {
        TamberloProcessor p;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono() };
        layout.outputBuses = { juce::AudioChannelSet::mono() };
        EXPECT_TRUE (p.setBusesLayout (layout));
        p.parameters.getParameter ("scEnable")->setValueNotifyingHost (sidechainRejection ? 1.0f : 0.0f);
        p.prepareToPlay (48000.0, 512);

        Played played;
        juce::AudioBuffer<float> block (2, 512);
        for (size_t start = 0; start + 512 <= mics.kickMic.size(); start += 512)
        {
            block.copyFrom (0, 0, mics.kickMic.data() + start, 512);
            block.copyFrom (1, 0, mics.snareMic.data() + start, 512);
            juce::MidiBuffer midi;
            p.processBlock (block, midi);
            for (const auto event : midi)
                if (event.getMessage().isNoteOn())
                    played.notes.emplace_back ((int) start + event.samplePosition, event.getMessage().getVelocity());
            played.output.insert (played.output.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
        }
        played.publishedLag = p.getEditorLink().getSidechainLag();
        played.note = p.getEditorLink().describeLateSidechain();
        return played;
    }
}

// Through a host's latency compensation the sidechain arrives a plug-in latency late: the processor measures it,
// but only while sidechain rejection is on, and the measuring leaves notes and audio exactly as they were.
TEST (LateSidechain, isMeasuredWhileRejectionIsOnAndChangesNothingElse)
{
    const auto late = test::kickAndSnareMics (8, [] (int) { return 768; });
    const auto measured = play (late, true);
    EXPECT_EQ (measured.publishedLag, 768 - test::snareBleedDelay);
    EXPECT_EQ (measured.note, "SC late 15.0 ms");

    const auto notMeasured = play (late, false);
    EXPECT_EQ (notMeasured.publishedLag, 0);
    EXPECT_EQ (notMeasured.note, juce::String());

    // Rejection on with the late sidechain rejects nothing, so both runs trigger the same notes.
    EXPECT_EQ (measured.notes, notMeasured.notes);
    EXPECT_EQ (measured.output, notMeasured.output);

    const auto inTime = play (test::kickAndSnareMics (8, [] (int) { return 0; }), true);
    EXPECT_EQ (inTime.publishedLag, 0);
    EXPECT_LT (inTime.notes.size(), measured.notes.size()) << "in time, the sidechain rejects the snare bleed";
}
