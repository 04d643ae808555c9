/*
 * Implements the shared fixture for the render tool's tests and the helpers that read what a run
 * produced. SetUp and TearDown work as a pair. SetUp makes a fresh temporary folder the working
 * directory, and TearDown restores the previous directory before deleting that folder. runTool
 * calls runRenderTool in process with string streams for its output, and expectCleanFailure
 * compares listFolder snapshots taken before and after a run. The free functions parse the hits
 * CSV and MIDI files the tool writes and generate plain test audio.
 */
#include "ToolFixtures.h"
#include "render/AudioFiles.h"
#include "render/RenderTool.h"

#include <sstream>

namespace tamberlo::test
{

void ToolTest::SetUp()
{
    // createTempFile only picks an unused name; the folder itself is made on the next line, and
    // the assertion stops SetUp if that fails.
    folder = juce::File::createTempFile ("tamberlo-tool-test");
    ASSERT_TRUE (folder.createDirectory());
    previousDirectory = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();
}

void ToolTest::TearDown()
{
    // The directory is restored before the delete, so the process does not keep a deleted folder
    // as its working directory.
    previousDirectory.setAsCurrentWorkingDirectory();
    folder.deleteRecursively();
}

ToolRun ToolTest::runTool (const juce::StringArray& args) const
{
    // String streams stand in for stdout and stderr, so both outputs come back as text the checks
    // can inspect.
    std::ostringstream out, err;
    ToolRun run;
    run.status = runRenderTool (args, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

void ToolTest::expectCleanFailure (const juce::StringArray& args, const juce::String& expected) const
{
    const auto before = listFolder();
    const auto run = runTool (args);
    const auto what = args.joinIntoString (" ");
    EXPECT_EQ (run.status, 2) << what;
    EXPECT_TRUE (run.err.startsWith ("tamberlo-render: ")) << what << "\n" << run.err;
    EXPECT_TRUE (run.err.contains (expected)) << what << "\n" << run.err;
    // trimEnd drops the final newline, so any newline still present means the message spans more
    // than one line.
    EXPECT_EQ (run.err.trimEnd().indexOfChar ('\n'), -1) << "one line: " << run.err;
    EXPECT_TRUE (run.out.isEmpty()) << what;
    // Comparing the sorted listings catches any file or folder the failed run left, even an empty
    // or partial one.
    EXPECT_EQ (listFolder().joinIntoString (" "), before.joinIntoString (" ")) << what;
}

juce::File ToolTest::writeAudio (const juce::String& name, const juce::AudioBuffer<float>& audio, double sampleRate) const
{
    const auto target = file (name);
    writeAudioFile (target, audio, sampleRate);
    return target;
}

juce::StringArray ToolTest::listFolder() const
{
    juce::StringArray names;
    // Recursive, and names are made relative to the folder so the comparison does not depend on
    // the temporary path.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*",
                                                            juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getRelativePathFrom (folder));
    // A case-sensitive sort gives both snapshots the same order regardless of the order the
    // iterator returns them in.
    names.sort (false);
    return names;
}

std::vector<CsvHit> readHitsCsv (const juce::File& csv)
{
    juce::StringArray lines;
    lines.addLines (csv.loadFileAsString());
    lines.removeEmptyStrings();

    std::vector<CsvHit> hits;
    // Starts at 1 to skip the header line; each data line needs exactly seven cells, and only the
    // first four (sample, seconds, outcome, velocity) are kept.
    for (int i = 1; i < lines.size(); ++i)
    {
        juce::StringArray cells;
        cells.addTokens (lines[i], ",", "");
        if (cells.size() != 7)
            ADD_FAILURE() << "bad CSV line: " << lines[i];
        else
            hits.push_back ({ cells[0].getLargeIntValue(), cells[1].getDoubleValue(), cells[2], cells[3].getIntValue() });
    }
    return hits;
}

std::vector<CsvHit> triggeredOnly (const std::vector<CsvHit>& hits)
{
    std::vector<CsvHit> triggered;
    for (const auto& hit : hits)
        if (hit.outcome == "TRIGGERED")
            triggered.push_back (hit);
    return triggered;
}

std::vector<double> readNoteOnSeconds (const juce::File& midiFile)
{
    juce::FileInputStream stream (midiFile);
    juce::MidiFile midi;
    if (! stream.openedOk() || ! midi.readFrom (stream))
    {
        ADD_FAILURE() << "unreadable MIDI file " << midiFile.getFullPathName();
        return {};
    }
    // Ticks become seconds through the file's own tempo events, so the result does not assume any
    // tempo.
    midi.convertTimestampTicksToSeconds();

    std::vector<double> times;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* event : *midi.getTrack (t))
            if (event->message.isNoteOn())
                times.push_back (event->message.getTimeStamp());
    return times;
}

std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // createReaderFor gives null for a file no registered format can read, so the caller may
    // receive an empty pointer.
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

juce::AudioBuffer<float> pulses (int channels, double seconds, double sampleRate, double interval)
{
    // Bursts start at 0.1 s and every interval after that, while a burst starts more than 0.1 s
    // before the end. Each burst is 50 ms of a 100 Hz cosine at 0.5 with a 20 ms decay. For 1 s at
    // 48000 Hz with the default 0.5 s interval, that gives bursts at 0.1 and 0.6 s, each 2400
    // samples long.
    juce::AudioBuffer<float> audio (channels, (int) (seconds * sampleRate));
    audio.clear();
    for (double start = 0.1; start + 0.1 < seconds; start += interval)
        for (int i = 0; i < (int) (0.05 * sampleRate); ++i)
        {
            const auto t = i / sampleRate;
            const auto value = (float) (0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * 100.0 * t) * std::exp (-t / 0.02));
            for (int ch = 0; ch < channels; ++ch)
                audio.setSample (ch, (int) (start * sampleRate) + i, value);
        }
    return audio;
}

} // namespace tamberlo::test
