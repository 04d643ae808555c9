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
