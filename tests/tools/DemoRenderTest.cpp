/*
 * Runs the tool with no input, which renders the demo into tamberlo-demo/, and checks what it
 * wrote against DemoPerformance. The checks cover one trigger per kick at its time, velocities
 * ordered by stroke strength, and sidechain rejections in the JSON summary. They also cover MIDI
 * note-ons on the CSV's hit samples, and a processed WAV with the input's shape and its gate open
 * on each kick.
 */
#include "ToolFixtures.h"

using namespace tamberlo;
using namespace tamberlo::test;

TEST_F (ToolTest, demoTriggersOnEveryKickAndOnNothingElse)
{
    const auto run = runTool ({ "--json" });
    ASSERT_EQ (run.status, 0) << run.err;

    const auto demo = DemoPerformance::create();
    const auto triggered = triggeredOnly (readHitsCsv (file ("tamberlo-demo/hits.csv")));
    // Equal counts let the loop below pair hit i with kick i.
    ASSERT_EQ (triggered.size(), demo.kicks.size());

    for (size_t i = 0; i < triggered.size(); ++i)
        EXPECT_NEAR (triggered[i].timeSeconds, demo.kicks[i].seconds, 0.001) << "kick " << i;

    // Louder kicks get higher velocities: every loud one above every medium one, every medium above every soft one.
    const auto velocityRange = [&] (DemoPerformance::Strength strength)
    {
        // The range starts above any MIDI velocity and below all of them, so the first match sets
        // both ends. A strength with no kicks would stay at {128, 0} and fail the comparisons
        // below.
        std::pair lowHigh { 128, 0 };
        for (size_t i = 0; i < triggered.size(); ++i)
            if (demo.kicks[i].strength == strength)
                lowHigh = { std::min (lowHigh.first, triggered[i].velocity), std::max (lowHigh.second, triggered[i].velocity) };
        return lowHigh;
    };
    const auto soft = velocityRange (DemoPerformance::Strength::soft);
    const auto medium = velocityRange (DemoPerformance::Strength::medium);
    const auto loud = velocityRange (DemoPerformance::Strength::loud);
    EXPECT_GT (medium.first, soft.second);
    EXPECT_GT (loud.first, medium.second);

    const auto summary = run.json();
    EXPECT_EQ ((int) summary["triggered"], (int) demo.kicks.size());
    EXPECT_GT ((int) summary["rejected_sidechain"], 0) << "the snare and hi-hat bleed is rejected by the snare mic";
}

TEST_F (ToolTest, midiNotesSitAtTheHitTimesOfTheCsvAndTheAudioKeepsTheInputsShape)
{
    ASSERT_EQ (runTool ({ "--quiet" }).status, 0);

    const auto triggered = triggeredOnly (readHitsCsv (file ("tamberlo-demo/hits.csv")));
    const auto noteOns = readNoteOnSeconds (file ("tamberlo-demo/kick.mid"));
    ASSERT_EQ (noteOns.size(), triggered.size());
    ASSERT_FALSE (noteOns.empty());

    // By default a tick is one sample: every note sits exactly on its hit's sample.
    for (size_t i = 0; i < noteOns.size(); ++i)
    {
        EXPECT_NEAR (noteOns[i], triggered[i].timeSeconds, 1.0e-9) << "note " << i;
        // Compared with EXPECT_EQ: timeSeconds must be exactly timeSamples divided by the rate.
        EXPECT_EQ (triggered[i].timeSeconds, (double) triggered[i].timeSamples / DemoPerformance::sampleRate);
    }

    const auto input = openReader (file ("tamberlo-demo/kick.wav"));
    const auto processed = openReader (file ("tamberlo-demo/processed.wav"));
    ASSERT_TRUE (input != nullptr && processed != nullptr);
    // The processed file must match the input's length, sample rate and channel count.
    EXPECT_EQ (processed->lengthInSamples, input->lengthInSamples);
    EXPECT_EQ (processed->sampleRate, input->sampleRate);
    EXPECT_EQ (processed->numChannels, input->numChannels);

    // Latency compensated: the gate is fully open on each kick's first sample, which lines up with the input's.
    juce::AudioBuffer<float> in (1, (int) input->lengthInSamples), out (1, (int) processed->lengthInSamples);
    // Reads only the first channel into a one-channel buffer.
    input->read (&in, 0, in.getNumSamples(), 0, true, false);
    processed->read (&out, 0, out.getNumSamples(), 0, true, false);
    for (const auto& kick : DemoPerformance::create().kicks)
    {
        const int onset = (int) std::lround (kick.seconds * DemoPerformance::sampleRate);
        // One sample after each rounded onset, the output must equal the input within 1e-4, so the
        // gate passes the kick unchanged there.
        EXPECT_NEAR (out.getSample (0, onset + 1), in.getSample (0, onset + 1), 1.0e-4) << kick.seconds;
    }
}
