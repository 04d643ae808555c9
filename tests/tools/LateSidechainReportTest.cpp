#include "ToolFixtures.h"

using namespace tamberlo;
using namespace tamberlo::test;

// The demo's snare microphone routed one plug-in latency late, as a host's sidechain arrives: the summary says
// by how much its hits trail the kick microphone's, and that it rejected nothing. In time, it says nothing.
TEST_F (ToolTest, summaryReportsASidechainThatArrivesLate)
{
    ASSERT_EQ (runTool ({ "--quiet" }).status, 0);
    const auto snare = openReader (file ("tamberlo-demo/snare.wav"));
    ASSERT_NE (snare, nullptr);

    constexpr int latency = 768;
    juce::AudioBuffer<float> late (1, (int) snare->lengthInSamples);
    late.clear();
    snare->read (&late, latency, late.getNumSamples() - latency, 0, true, false);
    writeAudio ("snare-late.wav", late, snare->sampleRate);

    const auto lateRun = runTool ({ "tamberlo-demo/kick.wav", "--sidechain", "snare-late.wav", "--set", "scEnable=1", "--json" });
    ASSERT_EQ (lateRun.status, 0) << lateRun.err;
    EXPECT_EQ ((double) lateRun.json()["sidechain_late_ms"], 15.0) << "768 samples, less the bleed's own 1 ms";
    EXPECT_EQ ((int) lateRun.json()["rejected_sidechain"], 0);

    const auto text = runTool ({ "tamberlo-demo/kick.wav", "--sidechain", "snare-late.wav", "--set", "scEnable=1" });
    EXPECT_TRUE (text.out.contains ("sidechain: late by 15.0 ms")) << text.out;

    const auto inTime = runTool ({ "tamberlo-demo/kick.wav", "--sidechain", "tamberlo-demo/snare.wav", "--set", "scEnable=1", "--json" });
    ASSERT_EQ (inTime.status, 0) << inTime.err;
    EXPECT_FALSE (inTime.json().hasProperty ("sidechain_late_ms"));
    EXPECT_GT ((int) inTime.json()["rejected_sidechain"], 0);
}
