#pragma once

#include "HostRunner.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tamberlo
{

/** One line per hit decision: its time in the input's timeline, outcome text, velocity, level and matches. */
void writeHitsCsv (juce::OutputStream& out, const std::vector<HitEvent>& hits, double sampleRate);

/** One hit's line of that CSV, without the line break. */
juce::String hitCsvFields (const HitEvent& hit, double sampleRate);

/** The MIDI file's tempo and resolution: given values stand; what is not given (0) is chosen so that one
    tick is one sample of `sampleRate` or finer, within the format's 32767 ticks per quarter. */
struct MidiResolution
{
    double bpm = 120.0;
    int ticksPerQuarter = 960;
};
MidiResolution midiResolutionFor (double sampleRate, double bpm, int ticksPerQuarter);

/** The file's ticks per sample of `sampleRate`, by its tempo as the file stores it, so that a reader finds every
    note where it was. */
double midiTicksPerSample (double sampleRate, double bpm, int ticksPerQuarter);

/** A one-track Standard MIDI File of notes whose timestamps are in samples. */
void writeMidiFile (juce::OutputStream& out, const juce::MidiMessageSequence& notes, double sampleRate,
                    double bpm, int ticksPerQuarter);

/** A track named "Tamberlo" holding the tempo and a 4/4 time signature. */
juce::MidiMessageSequence tempoTrack (double bpm);

/** Adds notes timed in samples to a track timed in ticks; a note whose note-off never came ends with the track. */
void addNotes (juce::MidiMessageSequence& track, const juce::MidiMessageSequence& notes, double ticksPerSample);

/** What the tool prints when it is done. */
struct RunSummary
{
    juce::String file;
    double durationSeconds = 0.0;
    double sampleRate = 0.0;
    int numChannels = 0;
    HitCounts hits;          // the main pass
    HitCounts learning;      // the learn passes
    double sidechainLateMs = 0.0; // how far the sidechain's hits steadily trailed the input's; 0 when they did not
    double realTimeFactor = 0.0;
    juce::StringArray written;

    juce::String toText() const;
    juce::String toJson() const;
};

/** A summary object (which it takes over) as one line of JSON, the files written last. */
juce::String summaryJson (juce::DynamicObject* object, const juce::StringArray& written);

} // namespace tamberlo
