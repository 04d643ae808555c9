/*
 * Tests `writeMidiFile` and `midiResolutionFor` by writing note-ons timed in samples into an
 * in-memory MIDI file and reading it back with `juce::MidiFile`. One test checks that a note-on
 * left without its note-off is still ended in the file. The others check that the default tempo
 * and ticks per quarter for each sample rate make one tick one sample, so every note-on reads back
 * on its exact sample. They also check that a given tempo or resolution overrides the default
 * without moving late notes off their sample.
 */
#include "render/RenderReport.h"

#include <gtest/gtest.h>

using namespace tamberlo;

namespace
{
    // Where a reader of the written file finds each note-on, in samples.
    std::vector<juce::int64> noteOnSamplesRead (const std::vector<juce::int64>& samples, double rate,
                                                MidiResolution resolution)
    {
        // Each sample position becomes a channel 10, note 36 note-on whose timestamp is that
        // sample number.
        juce::MidiMessageSequence notes;
        for (const auto sample : samples)
            notes.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100).withTimeStamp ((double) sample));

        juce::MemoryOutputStream out;
        writeMidiFile (out, notes, rate, resolution.bpm, resolution.ticksPerQuarter);
        juce::MidiFile file;
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        // An unreadable file gives an empty result, which then fails the comparison instead of
        // stopping the test.
        if (! file.readFrom (in))
            return {};
        // The conversion uses the tempo the writer stored, so any rounding of that tempo shows up
        // in the times read back.
        file.convertTimestampTicksToSeconds();

        std::vector<juce::int64> read;
        for (const auto* event : *file.getTrack (0))
            if (event->message.isNoteOn())
                read.push_back (std::llround (event->message.getTimeStamp() * rate));
        return read;
    }
}

TEST (RenderReport, midiFileEndsANoteWhoseNoteOffNeverCame)
{
    juce::MidiMessageSequence notes; // timestamps in samples at 48 kHz
    notes.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100).withTimeStamp (4800.0));
    notes.addEvent (juce::MidiMessage::noteOff (10, 36).withTimeStamp (7200.0));
    notes.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 90).withTimeStamp (48000.0));

    juce::MemoryOutputStream out;
    writeMidiFile (out, notes, 48000.0, 120.0, 960);

    juce::MidiFile file;
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    ASSERT_TRUE (file.readFrom (in));
    ASSERT_EQ (file.getNumTracks(), 1);
    // A positive time format is ticks per quarter note, here the 960 passed to the writer.
    EXPECT_EQ (file.getTimeFormat(), 960);

    // The track is copied because `updateMatchedPairs` changes the sequence it runs on, linking
    // each note-on to its note-off.
    auto track = *file.getTrack (0);
    track.updateMatchedPairs();
    std::vector<double> onTicks;
    for (const auto* event : track)
        if (event->message.isNoteOn())
        {
            onTicks.push_back (event->message.getTimeStamp());
            // The third note-on, at 48000 samples, has no note-off in the input, so a non-null
            // `noteOffObject` here means the writer added one.
            EXPECT_NE (event->noteOffObject, nullptr) << "note-on at tick " << event->message.getTimeStamp();
        }
    EXPECT_EQ (onTicks, (std::vector<double> { 192.0, 1920.0 })); // 0.1 s and 1 s at 1920 ticks a second
}

TEST (RenderReport, theDefaultMidiResolutionPutsEveryNoteOnItsSample)
{
    struct Case { double rate; double bpm; int ticksPerQuarter; };
    // The expected tempo doubles as the rate doubles, keeping a quarter note at 22050 or 24000
    // samples, e.g. 192 kHz at 480 bpm is 0.125 s × 192000 = 24000.
    for (const auto c : { Case { 44100.0, 120.0, 22050 }, Case { 48000.0, 120.0, 24000 }, Case { 88200.0, 240.0, 22050 },
                          Case { 96000.0, 240.0, 24000 }, Case { 192000.0, 480.0, 24000 } })
    {
        SCOPED_TRACE (c.rate);
        // A tempo of 0 and 0 ticks a quarter ask for the defaults.
        const auto resolution = midiResolutionFor (c.rate, 0.0, 0);
        EXPECT_EQ (resolution.bpm, c.bpm);
        EXPECT_EQ (resolution.ticksPerQuarter, c.ticksPerQuarter);

        // Odd sample positions, which a coarser tick would round away.
        const std::vector<juce::int64> samples { 1, 4801, 12345, 96001 };
        EXPECT_EQ (noteOnSamplesRead (samples, c.rate, resolution), samples);
    }
}

TEST (RenderReport, aGivenTempoOfNoWholeMicrosecondsStillPutsLateNotesOnTheirSample)
{
    // The file stores 140 bpm as 428571 microseconds a quarter; ten minutes in, the difference is 29 samples.
    for (const auto bpm : { 140.0, 133.0, 97.3 })
    {
        SCOPED_TRACE (bpm);
        // 600 × 48000 + 1 = 28800001, one sample past ten minutes, where a tempo rounding error
        // has grown largest.
        const std::vector<juce::int64> samples { 12345, 600 * 48000 + 1 };
        EXPECT_EQ (noteOnSamplesRead (samples, 48000.0, midiResolutionFor (48000.0, bpm, 0)), samples);
    }
}

TEST (RenderReport, givenTempoOrResolutionOverridesTheDefault)
{
    EXPECT_EQ (midiResolutionFor (48000.0, 100.0, 480).ticksPerQuarter, 480);
    EXPECT_EQ (midiResolutionFor (48000.0, 0.0, 480).bpm, 120.0);
    // At 100 bpm a quarter lasts 0.6 s, which is 0.6 × 48000 = 28800 samples, so one tick per
    // sample.
    EXPECT_EQ (midiResolutionFor (48000.0, 100.0, 0).ticksPerQuarter, 28800); // a tick is still one sample
}
