/*
 * Checks how the command-line tool combines its settings and what audio it writes, through
 * `runTool`. The first test saves a state with one program and a note, then reruns with another
 * program, that state and three `--set` options. It restores the second saved state into a fresh
 * `TamberloProcessor` and reads back which layer won each parameter. The second test renders
 * inputs of different channel counts, rates and formats, one with a shorter sidechain, and checks
 * the output's length, rate and channel count against the input's.
 */
#include "ToolFixtures.h"

#include "processor/TamberloProcessor.h"

using namespace tamberlo;
using namespace tamberlo::test;

namespace
{
    // Restores the state file into a new processor and reads the raw parameter back, so the value
    // checked is what a processor loading that file would hold, not a parse of the file itself.
    float savedValue (const juce::File& state, const juce::String& id)
    {
        juce::MemoryBlock blob;
        state.loadFileAsData (blob);
        TamberloProcessor processor;
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        return processor.parameters.getRawParameterValue (id)->load();
    }
}

TEST_F (ToolTest, settingsApplyProgramThenStateThenEachSet)
{
    // The input only has to exist; `pulses` takes channels, seconds and rate, here a half-second
    // mono file at 48 kHz.
    writeAudio ("in.wav", pulses (1, 0.5, 48000.0), 48000.0);
    ASSERT_EQ (runTool ({ "in.wav", "--program", "snare top", "--set", "note=40", "--save-state", "first.state", "-q" }).status, 0);

    // The state overrides the program; --set overrides the state; the rest stays as the state had it.
    const auto run = runTool ({ "in.wav", "--program", "1", "--state", "first.state", "--set", "threshold=-12.5",
                                "--set", "outputMode=2", "--set", "detectMode=1", "--save-state", "second.state", "-q" });
    ASSERT_EQ (run.status, 0) << run.err;

    struct Case { const char* id; float expected; };
    // Note 40 and the hpf 150, sensitivity 60 and lpf 9000 checked here must come from
    // first.state, since program 1 is overridden by it; only threshold, outputMode and detectMode
    // come from `--set`.
    for (const auto c : { Case { "threshold", -12.5f }, Case { "outputMode", 2.0f }, Case { "note", 40.0f },
                          Case { "hpf", 150.0f }, Case { "sensitivity", 60.0f }, Case { "lpf", 9000.0f },
                          Case { "detectMode", 1.0f } })
        EXPECT_FLOAT_EQ (savedValue (file ("second.state"), c.id), c.expected) << c.id;
}

TEST_F (ToolTest, processedAudioKeepsTheInputsFormatWhateverTheLayout)
{
    struct Case { const char* input; int channels; double rate; const char* sidechain; const char* output; };
    const Case cases[] {
        { "mono.wav", 1, 44100.0, nullptr, "mono-out.wav" },
        { "stereo.aiff", 2, 96000.0, "short-side.wav", "stereo-out.aiff" }, // a sidechain shorter than the input
    };

    for (const auto& c : cases)
    {
        writeAudio (c.input, pulses (c.channels, 2.0, c.rate), c.rate);
        // A block of 333 samples does not divide the input, e.g. 88200 samples at 44.1 kHz is 264
        // whole blocks plus 288 samples, so the last block is partial.
        juce::StringArray args { c.input, "--audio", c.output, "--block", "333", "-q" };
        if (c.sidechain != nullptr)
        {
            writeAudio (c.sidechain, pulses (2, 0.3, c.rate), c.rate);
            args.addArray ({ "--sidechain", c.sidechain });
        }

        const auto run = runTool (args);
        ASSERT_EQ (run.status, 0) << c.input << ": " << run.err;
        const auto processed = openReader (file (c.output));
        ASSERT_TRUE (processed != nullptr) << c.output;
        // The length must be the input's 2 s even where the sidechain is only 0.3 s long.
        EXPECT_EQ (processed->lengthInSamples, (juce::int64) (2.0 * c.rate)) << c.output;
        EXPECT_EQ (processed->sampleRate, c.rate) << c.output;
        EXPECT_EQ ((int) processed->numChannels, c.channels) << c.output;
    }
}
