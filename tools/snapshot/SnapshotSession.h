#pragma once

#include "editor/TamberloEditor.h"
#include "processor/TamberloProcessor.h"

namespace tamberlo
{

/** A plug-in instance with its editor open, driven the way a host and a user would: audio in blocks,
    the editor's refresh every 16 ms of audio, learning through the editor's own learn buttons. */
class SnapshotSession
{
public:
    static constexpr int blockSize = 256;

    explicit SnapshotSession (double sampleRate);
    ~SnapshotSession();

    /** Returns an error message, or an empty string. */
    juce::String loadState (const juce::File& file);

    /** Plays audio with LEARN HIT (or LEARN BLEED) switched on, then switches it off again. */
    void learn (const juce::AudioBuffer<float>& audio, bool asTarget);
    void play (const juce::AudioBuffer<float>& audio);

    /** The whole window, width pixels wide at its 2:1 shape. */
    juce::Image render (int width);

    TamberloProcessor processor;
    std::unique_ptr<TamberloEditor> editor;

private:
    void processBlock (juce::AudioBuffer<float>& block);

    double sampleRate;
    int samplesSinceRefresh = 0;
    juce::MidiBuffer midi;
};

/** Reads a WAV or AIFF file; returns an error message, or an empty string. */
juce::String readAudioFile (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate);

} // namespace tamberlo
