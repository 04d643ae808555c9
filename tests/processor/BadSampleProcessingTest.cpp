#include "ProcessorTestSupport.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamberlo;
using namespace tamberlo::test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512, kickSpacing = 36000, firstKick = 18000, numKicks = 3;
    constexpr int length = firstKick + numKicks * kickSpacing;
    constexpr int badAt = firstKick + kickSpacing / 2;

    struct Played
    {
        std::vector<std::pair<int, int>> notes; // (sample, velocity) of every note-on
        int latency = 0;
        juce::StringArray faults;
    };

    bool allFinite (std::initializer_list<float> values)
    {
        return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
    }

    /** Kicks with hi-hat bleed on a stereo main input, the hi-hats on a stereo sidechain, through the
        processor rejecting bleed by the sidechain, or learning the target; one sample of `channel` (0-1 main,
        2-3 sidechain) is replaced by `bad`. Collects the notes and anything non-finite the processor lets out. */
    Played play (bool learning, int channel, float bad)
    {
        TamberloProcessor p;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() };
        layout.outputBuses = { juce::AudioChannelSet::stereo() };
        EXPECT_TRUE (p.setBusesLayout (layout));
        setParameter (p, "scEnable", 1.0f);
        setParameter (p, "hpf", 40.0f);
        p.getEditorLink().requestLearnMode (learning ? LearnMode::target : LearnMode::off);
        p.prepareToPlay (rate, blockSize);

        std::vector<Signal> input (4, silence (length));
        for (int k = 0; k < numKicks; ++k)
        {
            const int at = firstKick + k * kickSpacing;
            for (int ch = 0; ch < 2; ++ch)
            {
                addKick (input[(size_t) ch], at, rate, 0.3f + 0.15f * (float) k);
                addNoiseBurst (input[(size_t) ch], at + kickSpacing / 4, rate, 0.2f);
                addNoiseBurst (input[(size_t) ch + 2], at + kickSpacing / 4, rate, 0.5f);
            }
        }
        input[(size_t) channel][(size_t) badAt] = bad;

        Played played;
        played.latency = p.getLatencySamples();
        for (int start = 0; start < length; start += blockSize)
        {
            const int n = std::min (blockSize, length - start);
            juce::AudioBuffer<float> buffer (4, n);
            for (int ch = 0; ch < 4; ++ch)
                buffer.copyFrom (ch, 0, input[(size_t) ch].data() + start, n);
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);

            for (const auto m : midi)
                if (m.getMessage().isNoteOn())
                    played.notes.push_back ({ start + m.samplePosition, m.getMessage().getVelocity() });
            for (int ch = 0; ch < 2; ++ch)
                if (! allFinite ({ juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch), n).getStart(),
                                   juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch), n).getEnd() }))
                    played.faults.add ("non-finite output in the block at " + juce::String (start));
        }

        for (DisplayFrame f; p.getEditorLink().popFrame (f);)
        {
            if (! allFinite ({ f.inputPeak, f.detectionPeak, f.thresholdDb, f.outputPeak, f.gateGainMean,
                               f.gainReductionPeakDb }))
                played.faults.add ("non-finite frame " + juce::String (f.frameIndex));
        }
        for (HitEvent e; p.getEditorLink().popHit (e);)
        {
            if (! allFinite ({ e.levelDb, e.targetMatch, e.bleedMatch })
                || ! std::all_of (e.features.begin(), e.features.end(), [] (float v) { return std::isfinite (v); }))
                played.faults.add ("non-finite hit event at " + juce::String (e.time));
        }

        // The saved learned state is text: a NaN or an infinity would be written as such.
        const auto saved = saveState (p);
        const auto state = TamberloProcessor::readStateXml (saved.getData(), (int) saved.getSize());
        const auto* profiles = state != nullptr ? state->getChildByName ("PROFILES") : nullptr;
        if (profiles == nullptr)
            played.faults.add ("no learned state saved");
        else
            for (int a = 0; a < profiles->getNumAttributes(); ++a)
                if (profiles->getAttributeValue (a).containsIgnoreCase ("nan")
                    || profiles->getAttributeValue (a).containsIgnoreCase ("inf"))
                    played.faults.add ("saved " + profiles->getAttributeName (a) + " is " + profiles->getAttributeValue (a));
        if (learning && p.getEditorLink().getTarget().count == 0)
            played.faults.add ("nothing learned");
        return played;
    }
}

// A bad sample in a main channel or a sidechain channel, fed through the processor: every note is
// played as without it and nothing non-finite reaches the output, the editor or the saved state.
TEST (BadSampleProcessing, aBadSampleInAnyInputChannelChangesNoNoteAndSpoilsNothing)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (const bool learning : { false, true })
    {
        const auto clean = play (learning, 0, 0.0f);
        ASSERT_EQ (clean.notes.size(), (size_t) numKicks * (learning ? 2 : 1)) << "learning " << learning;
        EXPECT_TRUE (clean.faults.isEmpty()) << clean.faults.joinIntoString ("\n");

        for (const int channel : { 0, 1, 2, 3 })
            for (const float bad : { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1.0e20f, -1.0e20f })
            {
                const auto played = play (learning, channel, bad);
                const auto where = juce::String (bad) + " in channel " + juce::String (channel)
                                   + (learning ? ", learning" : "");

                // A huge finite sample in the main input is a click loud enough to be a hit of its own.
                auto notes = played.notes;
                if (channel < 2 && std::isfinite (bad))
                    notes.erase (std::remove_if (notes.begin(), notes.end(),
                                                 [&] (const auto& note) { return note.first == badAt + played.latency; }),
                                 notes.end());

                EXPECT_EQ (notes, clean.notes) << where;
                EXPECT_TRUE (played.faults.isEmpty()) << where << "\n" << played.faults.joinIntoString ("\n");
            }
    }
}
