#pragma once

#include "render/DemoPerformance.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <vector>

namespace tamberlo::test
{

/** What one run of tamberlo-render gave back. */
struct ToolRun
{
    int status = -1;
    juce::String out, err;
    juce::var json() const { return juce::JSON::parse (out); }
};

/** A fresh folder that is also the working directory while the test runs (the demo writes into ./). */
class ToolTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ToolRun runTool (const juce::StringArray& args) const;

    /** Runs the tool and expects it to fail cleanly: exit status 2, one line on stderr naming the problem
        (containing `expected`), nothing on stdout, and the folder as it was. */
    void expectCleanFailure (const juce::StringArray& args, const juce::String& expected) const;
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    /** Writes `audio` as a WAV (or AIFF, by extension) file in the test folder. */
    juce::File writeAudio (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate) const;

    /** Names of everything in the test folder, hidden files included. */
    juce::StringArray listFolder() const;

    juce::File folder;

private:
    juce::File previousDirectory;
};

struct CsvHit
{
    juce::int64 timeSamples = 0;
    double timeSeconds = 0.0;
    juce::String outcome;
    int velocity = 0;
};

std::vector<CsvHit> readHitsCsv (const juce::File& csv);
std::vector<CsvHit> triggeredOnly (const std::vector<CsvHit>& hits);

/** Note-on times of a MIDI file in seconds, through its own tempo map. */
std::vector<double> readNoteOnSeconds (const juce::File& midiFile);

std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file);

/** A sine burst every `interval` seconds: plain material for runs whose hits do not matter. */
juce::AudioBuffer<float> pulses (int channels, double seconds, double sampleRate, double interval = 0.5);

} // namespace tamberlo::test
