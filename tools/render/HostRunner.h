#pragma once

#include "AudioFiles.h"

#include "processor/TamberloProcessor.h"

#include <functional>
#include <vector>

namespace tamberlo
{

/** How many hits of each decision a pass saw. */
struct HitCounts
{
    int triggered = 0;
    int rejectedMatch = 0;
    int rejectedSidechain = 0;
    int learnedTarget = 0;
    int learnedBleed = 0;

    void add (const HitEvent& event);
    HitCounts& operator+= (const HitCounts& other);
};

/** What a pass hands back, all of it in the input file's timeline (the plug-in's latency removed). */
struct PassSinks
{
    juce::AudioFormatWriter* audio = nullptr;    // the processed audio, same length as the input
    juce::MidiMessageSequence* midi = nullptr;   // timestamps in samples
    std::vector<HitEvent>* hits = nullptr;       // times in samples
    std::function<void (double fraction)> progress;
};

/** Plays files through a TamberloProcessor the way a host renders a track: bus layout, prepareToPlay,
    processBlock in host-sized blocks, and the telemetry queues drained after every block. */
class HostRunner
{
public:
    HostRunner (TamberloProcessor& processorToDrive, int blockSizeToUse);

    /** One pass over `main` (and `sidechain`, padded with silence, when given). The pass runs on past the
        end of the input until the delayed output and every note it started are out. */
    HitCounts run (AudioFile& main, AudioFile* sidechain, const PassSinks& sinks);

    int getLatency() const { return processor.getLatencySamples(); }

private:
    void configure (const AudioFile& main, const AudioFile* sidechain);
    void readInto (AudioFile& file, int firstChannel, int numChannels, juce::int64 position, int numSamples);
    void collect (juce::int64 blockStart, int numSamples, const PassSinks& sinks, HitCounts& counts);

    TamberloProcessor& processor;
    const int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::int64 inputLength = 0;
    int mainChannels = 1;
    int openNotes = 0;
};

} // namespace tamberlo
