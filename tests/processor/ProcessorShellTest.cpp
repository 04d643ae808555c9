/*
 * Checks the plug-in shell around the detection engine: its name, MIDI ports and buses, which main
 * and sidechain layouts it accepts, how a mono recording is routed through mono and stereo
 * layouts, latency and frame size per rate, chunked processing of oversized blocks, where the MIDI
 * listener places messages, how the sidechain is mixed down, MIDI thru, and blocks sent before
 * preparation. Most tests build a fresh processor, prepare it, push buffers through processBlock
 * and then read the MIDI buffer, the audio or the editor link. playMono drives the layout tests in
 * whole 512-sample blocks and records note-ons at their positions in the recording.
 */
#include "engine/DetectionInput.h"
#include "processor/TamberloProcessor.h"
#include "support/TestSignals.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tamberlo;

namespace
{
    using Set = juce::AudioChannelSet;

    // Puts the main input first and the sidechain second among the input buses, the order
    // identityAndMidiPorts checks; a disabled set keeps the sidechain bus present but switched
    // off.
    juce::AudioProcessor::BusesLayout layout (Set in, Set out, Set sidechain)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses = { in, sidechain };
        l.outputBuses = { out };
        return l;
    }

    // What playMono returns: each note-on with its absolute position in the recording and its
    // velocity, plus every output channel in order, so layouts can be compared sample for sample.
    struct Played
    {
        std::vector<std::pair<int, int>> notes; // position, velocity
        juce::AudioBuffer<float> output;
    };

    /** Plays a mono recording through a processor with the given main layout, in 512-sample blocks, with a
        silent stereo sidechain when asked; a stereo input gets the recording on the left only. */
    Played playMono (const test::Signal& recording, Set in, Set out, bool withSidechain,
                     juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined)
    {
        // The wrapper type is read when the processor is constructed, so it is set just before and
        // reset straight after, leaving later instances with an undefined wrapper.
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        TamberloProcessor p;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot return from a function that
        // returns Played; a rejected layout lets the run go on and fail in later checks.
        EXPECT_TRUE (p.setBusesLayout (layout (in, out, withSidechain ? Set::stereo() : Set::disabled())));
        p.prepareToPlay (48000.0, 512);

        Played played;
        const int length = (int) recording.size();
        played.output.setSize (out.size(), length);
        // One buffer carries both input and output in processBlock, so it needs the larger channel
        // count: mono in and stereo out gives two channels, with the recording on the left and the
        // right starting silent.
        juce::AudioBuffer<float> block (std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), 512);
        // Only whole blocks are played: 48000 samples give 93 blocks, or 47616 samples, and the
        // tail beyond them is never processed, so every kick has to fall inside that span.
        for (int start = 0; start + 512 <= length; start += 512)
        {
            // Cleared on every pass because processing writes output into the same channels;
            // otherwise a stereo layout's right input would carry the previous block's output.
            block.clear();
            block.copyFrom (0, 0, recording.data() + start, 512);
            juce::MidiBuffer midi;
            p.processBlock (block, midi);
            // Only note-ons are kept, and block-relative positions become recording positions by
            // adding the block start.
            for (const auto event : midi)
                if (event.getMessage().isNoteOn())
                    played.notes.emplace_back (start + event.samplePosition, event.getMessage().getVelocity());
            for (int ch = 0; ch < out.size(); ++ch)
                played.output.copyFrom (ch, start, block, ch, 0, 512);
        }
        return played;
    }

    // Only the sidechain layout varies, and the main buses stay stereo; the ASSERT returns from
    // this helper only, not from the calling test.
    void enableSidechain (TamberloProcessor& p, Set sidechain)
    {
        ASSERT_TRUE (p.setBusesLayout (layout (Set::stereo(), Set::stereo(), sidechain)));
    }
}

// The sidechain bus exists from construction but starts disabled, so there are two input buses
// although a default setup feeds only the main one.
TEST (ProcessorShell, identityAndMidiPorts)
{
    TamberloProcessor p;
    EXPECT_EQ (p.getName(), "Tamberlo");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getBusCount (true), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 1)->getName(), "Bleed Sidechain");
    EXPECT_FALSE (p.getBus (true, 1)->isEnabled());
}

TEST (ProcessorShell, busLayouts)
{
    // The table states the rules: main input and output are mono or stereo, the output may widen
    // mono to stereo but not narrow stereo to mono, the sidechain may be off, mono or stereo, and
    // a three-channel set is refused on any bus.
    struct Case { Set in, out, sidechain; bool supported; };
    const Case cases[] {
        { Set::stereo(), Set::stereo(), Set::disabled(), true },
        { Set::mono(), Set::mono(), Set::disabled(), true },
        { Set::mono(), Set::stereo(), Set::disabled(), true },
        { Set::mono(), Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), Set::disabled(), false },
        { Set::stereo(), Set::stereo(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), Set::createLCR(), false },
        { Set::createLCR(), Set::createLCR(), Set::disabled(), false },
    };

    TamberloProcessor p;
    // One instance answers every case, so each answer has to depend only on the layout asked about
    // and not on an earlier query.
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layout (c.in, c.out, c.sidechain)), c.supported)
            << c.in.getDescription() << " / " << c.out.getDescription() << " / " << c.sidechain.getDescription();
}

// What a mono track in a host that keeps two channels after its inserts gets: the mono input is detected as
// mono, exactly like a mono layout, and its processed audio reaches both outputs. Fed as stereo with a silent
// right input instead, the same recording loses 6 dB of detection level, except in an LV2 host.
TEST (ProcessorShell, monoInStereoOutTriggersLikeMonoAndFillsBothOutputs)
{
    // Kicks at 4800, 19200 and 33600 samples, that is 0.1 s, 0.4 s and 0.7 s at 48 kHz, from loud
    // to quiet; the mono run has to find all three.
    auto recording = test::silence (48000);
    for (const auto& [at, amplitude] : { std::pair { 4800, 0.9f }, { 19200, 0.12f }, { 33600, 0.05f } })
        test::addKick (recording, at, 48000.0, amplitude);

    const auto mono = playMono (recording, Set::mono(), Set::mono(), false);
    ASSERT_EQ (mono.notes.size(), 3u);

    // Runs with and without a sidechain: a stereo sidechain raises the input count to three
    // channels, so the block grows, but the notes and audio must not change.
    for (const bool withSidechain : { false, true })
    {
        const auto wide = playMono (recording, Set::mono(), Set::stereo(), withSidechain);
        EXPECT_EQ (wide.notes, mono.notes) << (withSidechain ? "with" : "without") << " a sidechain";
        // Exact equality: both outputs must carry the processed mono signal, not one processed
        // channel beside a separately processed silent one.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < mono.output.getNumSamples(); ++i)
                ASSERT_EQ (wide.output.getSample (ch, i), mono.output.getSample (0, i)) << "channel " << ch << ", sample " << i;
    }

    // The same recording on the left of a true stereo input with a silent right channel has to
    // detect differently from mono, so ordinary hosts do not get the mono treatment.
    const auto halfSilent = playMono (recording, Set::stereo(), Set::stereo(), false);
    EXPECT_NE (halfSilent.notes, mono.notes);

    // An LV2 host cannot ask for mono: a right input that never carried a sample is taken as absent.
    const auto lv2 = playMono (recording, Set::stereo(), Set::stereo(), false, juce::AudioProcessor::wrapperType_LV2);
    // Under the LV2 wrapper the silent right channel counts as absent, so the notes match mono;
    // only the left output is compared.
    EXPECT_EQ (lv2.notes, mono.notes);
    for (int i = 0; i < mono.output.getNumSamples(); ++i)
        ASSERT_EQ (lv2.output.getSample (0, i), mono.output.getSample (0, i)) << "sample " << i;
}

TEST (ProcessorShell, latencyAndFrameSizeFollowTheRate)
{
    struct Case { double rate; int latency; int samplesPerFrame; };
    // 768 samples at 48 kHz is 16 ms, and latency and frame size both double with each doubling of
    // the rate, so the latency stays 12 frames at every rate.
    for (const auto c : { Case { 48000, 768, 64 }, Case { 96000, 1536, 128 }, Case { 192000, 3072, 256 } })
    {
        TamberloProcessor p;
        p.prepareToPlay (c.rate, 256);
        EXPECT_EQ (p.getLatencySamples(), c.latency);
        EXPECT_EQ (p.getEditorLink().getSamplesPerFrame(), c.samplesPerFrame);
        EXPECT_EQ (p.getEditorLink().getSampleRate(), c.rate);
    }
}

TEST (ProcessorShell, blockLongerThanPreparedIsProcessedInChunksWithAContinuousDelay)
{
    TamberloProcessor p;
    // With the gate off the output is just the delayed input, so every sample can be checked
    // against a formula.
    p.parameters.getParameter ("gateEnable")->setValueNotifyingHost (0.0f);
    p.prepareToPlay (48000.0, 256);
    // Prepared for 256 samples, yet the mix buffer holds 512; with 512-sample chunks a 2000-sample
    // block is split into 512, 512, 512 and 464.
    ASSERT_EQ (p.sidechainMix.getNumSamples(), 512); // chunk length is at least 512

    const int length = 2000;
    juce::AudioBuffer<float> buffer (2, length);
    // A ramp on the left and its negation on the right, so a dropped, repeated or swapped sample
    // at a chunk boundary changes the value.
    for (int i = 0; i < length; ++i)
    {
        buffer.setSample (0, i, (float) i);
        buffer.setSample (1, i, (float) -i);
    }
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int i = 0; i < length; ++i)
    {
        // The output is the input 768 samples late, with zeros before that; output sample 1000,
        // for example, must hold input 232, across every chunk boundary.
        const float expected = i >= 768 ? (float) (i - 768) : 0.0f;
        ASSERT_EQ (buffer.getSample (0, i), expected) << i;
        ASSERT_EQ (buffer.getSample (1, i), -expected) << i;
    }
}

TEST (ProcessorShell, listenerPlacesMessagesAtChunkStartPlusOffset)
{
    TamberloProcessor p;
    juce::MidiBuffer midi;
    // The listener is driven directly: with a target buffer and a chunk start of 512, an offset of
    // 10 lands at position 522 in the host block.
    p.listener.midiBuffer = &midi;
    p.listener.chunkStart = 512;
    // Status 0x99 is a note-on whose low nibble 9 counts channels from zero, so it is MIDI channel
    // 10.
    p.listener.onMidiMessage (10, 0x99, 36, 100);

    ASSERT_EQ (midi.getNumEvents(), 1);
    const auto event = *midi.begin();
    EXPECT_EQ (event.samplePosition, 522);
    EXPECT_TRUE (event.getMessage().isNoteOn());
    EXPECT_EQ (event.getMessage().getChannel(), 10);
}

TEST (ProcessorShell, sidechainIsAveragedToMono)
{
    // A non-finite sample in one channel silences only that channel's share; a huge one is held at the
    // detection limit before the channels are added, so their sum cannot overflow.
    struct Case { Set layout; bool enabled; bool connected; float first, expected; };
    // Expected values at sample 100: stereo 0.2 and 0.6 average to 0.4; a mono sidechain passes
    // 0.2 unchanged; a NaN or minus infinity on the left drops that half and leaves 0.3; the
    // largest float is first held at detectionLimit; a disabled bus leaves zero and reports no
    // connection.
    const Case cases[] {
        { Set::stereo(), true, true, 0.2f, 0.5f * (0.2f + 0.6f) },
        { Set::mono(), true, true, 0.2f, 0.2f },
        { Set::stereo(), false, false, 0.2f, 0.0f },
        { Set::stereo(), true, true, std::numeric_limits<float>::quiet_NaN(), 0.5f * 0.6f },
        { Set::stereo(), true, true, -std::numeric_limits<float>::infinity(), 0.5f * 0.6f },
        { Set::stereo(), true, true, std::numeric_limits<float>::max(), 0.5f * (detectionLimit + 0.6f) },
        { Set::mono(), true, true, std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };

    for (const auto& c : cases)
    {
        TamberloProcessor p;
        enableSidechain (p, c.enabled ? c.layout : Set::disabled());
        p.prepareToPlay (48000.0, 512);
        // Cleared after preparation, so the checked sample can only have been written by this
        // block.
        p.sidechainMix.clear();

        const int channels = p.getTotalNumInputChannels();
        juce::AudioBuffer<float> buffer (channels, 512);
        buffer.clear();
        if (c.enabled)
        {
            // The sidechain's first channel index is taken from the processor, because the
            // sidechain follows the main input's channels in the shared buffer.
            const int first = p.getChannelIndexInProcessBlockBuffer (true, 1, 0);
            for (int ch = 0; ch < c.layout.size(); ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (first + ch), ch == 0 ? c.first : 0.6f, 512);
        }
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);

        EXPECT_EQ (p.getEditorLink().isSidechainConnected(), c.connected);
        EXPECT_FLOAT_EQ (p.sidechainMix.getSample (0, 100), c.expected) << c.first;
    }
}

TEST (ProcessorShell, midiThruKeepsOrDropsIncomingEvents)
{
    // The block is silent, so the processor adds no notes of its own and the event count shows
    // only whether the incoming note passed through.
    for (const bool thru : { true, false })
    {
        TamberloProcessor p;
        p.parameters.getParameter ("midiThru")->setValueNotifyingHost (thru ? 1.0f : 0.0f);
        p.prepareToPlay (48000.0, 256);

        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 17);
        p.processBlock (buffer, midi);

        ASSERT_EQ (midi.getNumEvents(), thru ? 1 : 0);
        if (thru)
        {
            EXPECT_EQ ((*midi.begin()).samplePosition, 17);
            EXPECT_EQ ((*midi.begin()).getMessage().getNoteNumber(), 60);
        }
    }
}

TEST (ProcessorShell, blocksBeforePreparationAndEmptyBlocksDoNothingHarmful)
{
    // A 4096-sample block arrives before prepareToPlay, then a zero-length block after it; the
    // test passes as long as neither call crashes or throws.
    TamberloProcessor p;
    juce::AudioBuffer<float> buffer (2, 4096);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    p.prepareToPlay (44100.0, 128);
    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, midi);
    SUCCEED();
}
