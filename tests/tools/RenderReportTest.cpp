#include "render/RenderReport.h"

#include <gtest/gtest.h>

using namespace tamberlo;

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
    EXPECT_EQ (file.getTimeFormat(), 960);

    auto track = *file.getTrack (0);
    track.updateMatchedPairs();
    std::vector<double> onTicks;
    for (const auto* event : track)
        if (event->message.isNoteOn())
        {
            onTicks.push_back (event->message.getTimeStamp());
            EXPECT_NE (event->noteOffObject, nullptr) << "note-on at tick " << event->message.getTimeStamp();
        }
    EXPECT_EQ (onTicks, (std::vector<double> { 192.0, 1920.0 })); // 0.1 s and 1 s at 1920 ticks a second
}

TEST (RenderReport, theDefaultMidiResolutionPutsEveryNoteOnItsSample)
{
    struct Case { double rate; double bpm; int ticksPerQuarter; };
    for (const auto c : { Case { 44100.0, 120.0, 22050 }, Case { 48000.0, 120.0, 24000 }, Case { 88200.0, 240.0, 22050 },
                          Case { 96000.0, 240.0, 24000 }, Case { 192000.0, 480.0, 24000 } })
    {
        SCOPED_TRACE (c.rate);
        const auto resolution = midiResolutionFor (c.rate, 0.0, 0);
        EXPECT_EQ (resolution.bpm, c.bpm);
        EXPECT_EQ (resolution.ticksPerQuarter, c.ticksPerQuarter);

        // Odd sample positions, which a coarser tick would round away.
        juce::MidiMessageSequence notes;
        const std::vector<double> samples { 1.0, 4801.0, 12345.0, 96001.0 };
        for (const auto sample : samples)
            notes.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100).withTimeStamp (sample));

        juce::MemoryOutputStream out;
        writeMidiFile (out, notes, c.rate, resolution.bpm, resolution.ticksPerQuarter);
        juce::MidiFile file;
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        ASSERT_TRUE (file.readFrom (in));
        file.convertTimestampTicksToSeconds();

        std::vector<double> read;
        for (const auto* event : *file.getTrack (0))
            if (event->message.isNoteOn())
                read.push_back (std::round (event->message.getTimeStamp() * c.rate));
        EXPECT_EQ (read, samples);
    }
}

TEST (RenderReport, givenTempoOrResolutionOverridesTheDefault)
{
    EXPECT_EQ (midiResolutionFor (48000.0, 100.0, 480).ticksPerQuarter, 480);
    EXPECT_EQ (midiResolutionFor (48000.0, 0.0, 480).bpm, 120.0);
    EXPECT_EQ (midiResolutionFor (48000.0, 100.0, 0).ticksPerQuarter, 28800); // a tick is still one sample
}
