#pragma once

#include "HostRunner.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tamberlo
{

/** What kit mode found for one drum. */
struct KitDrumResult
{
    juce::String drum, file;
    int note = 0;
    juce::MidiMessageSequence notes;     // timestamps in samples
    std::vector<HitEvent> hits;          // times in samples
    HitCounts counts;                    // the main pass
    HitCounts learned;                   // the learn passes
    juce::String targetFrom, bleedFrom;  // a learn file's name, or empty: learned from the take itself
    juce::StringArray sidechain;         // "snare -18.5 dB": the stems in its sidechain mix and their gains
    double paddedSeconds = 0.0;          // silence added to reach the longest stem
};

/** One Standard MIDI File: a tempo track, then one track per drum named after it (timestamps in samples). */
void writeKitMidiFile (juce::OutputStream& out, const std::vector<KitDrumResult>& drums, double sampleRate,
                       double bpm, int ticksPerQuarter);

/** Every hit decision of every drum in time order (ties in the kit's order), with a `drum` column first. */
void writeKitHitsCsv (juce::OutputStream& out, const std::vector<KitDrumResult>& drums, double sampleRate);

struct KitSummary
{
    double durationSeconds = 0.0;
    double sampleRate = 0.0;
    int jobs = 1;
    double realTimeFactor = 0.0; // seconds of the kit per second of wall-clock time
    juce::StringArray written;

    juce::String toText (const std::vector<KitDrumResult>& drums) const;
    juce::String toJson (const std::vector<KitDrumResult>& drums) const;
};

} // namespace tamberlo
