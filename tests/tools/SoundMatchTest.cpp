/*
 * Runs the tool on a demo kick-mic take that also carries snare and hi-hat bleed. With no
 * sidechain in the take, only the learned sounds can separate kick from bleed. The first test
 * compares triggered hit times from plain detection and from matched detection against the demo's
 * kick times. The other tests save the learned sounds to a state file and restore it into a fresh
 * `TamberloProcessor`. They check that learned counts, level range, auto-fit threshold and each
 * hit's sidechain level come back. They also check that `--clear-target` drops only the learned
 * target.
 */
#include "ToolFixtures.h"

#include "processor/TamberloProcessor.h"

using namespace tamberlo;
using namespace tamberlo::test;

namespace
{
    // The demo performance's own kick times: the answer a matched detection must give.
    std::vector<double> kickSeconds()
    {
        std::vector<double> seconds;
        for (const auto& kick : DemoPerformance::create().kicks)
            seconds.push_back (kick.seconds);
        return seconds;
    }

    // Each triggered time is rounded to the nearest millisecond, e.g. 1.2347 s becomes 1.235 s,
    // before it is compared exactly with the demo's kick times.
    std::vector<double> triggeredSeconds (const juce::File& csv)
    {
        std::vector<double> seconds;
        for (const auto& hit : triggeredOnly (readHitsCsv (csv)))
            seconds.push_back (std::round (hit.timeSeconds * 1000.0) / 1000.0);
        return seconds;
    }
}

// The kick mic with snare and hi-hat bleed, and no sidechain: only the learned sound tells them apart.
class SoundMatch : public ToolTest
{
protected:
    // The base `SetUp` runs first. Each test then has the same three recordings at the demo's
    // rate: the take, a kick-only learning pass and a bleed-only learning pass.
    void SetUp() override
    {
        ToolTest::SetUp();
        const auto demo = DemoPerformance::create();
        writeAudio ("kick.wav", demo.kickMic, DemoPerformance::sampleRate);
        writeAudio ("learn-kick.wav", demo.learnKick, DemoPerformance::sampleRate);
        writeAudio ("learn-bleed.wav", demo.learnBleed, DemoPerformance::sampleRate);
    }
};

TEST_F (SoundMatch, learnedKickAndBleedRejectTheBleedThatPlainDetectionTriggersOn)
{
    ASSERT_EQ (runTool ({ "kick.wav", "--hits", "plain.csv", "--quiet" }).status, 0);
    const auto plain = triggeredSeconds (file ("plain.csv"));
    // More triggers than kicks shows the bleed alone can fire plain detection, so the matched run
    // below has something to reject.
    EXPECT_GT (plain.size(), kickSeconds().size()) << "plain detection also fires on the bleed";

    // The kick and bleed are learned from their own files, and `matchEnable=1` turns the sound
    // match on. `--json` asks for the summary read below.
    const auto run = runTool ({ "kick.wav", "--learn-target", "learn-kick.wav", "--learn-bleed", "learn-bleed.wav",
                                "--set", "matchEnable=1", "--hits", "matched.csv", "--json" });
    ASSERT_EQ (run.status, 0) << run.err;
    EXPECT_EQ (triggeredSeconds (file ("matched.csv")), kickSeconds());

    const auto summary = run.json();
    // Four learned target hits, at least three bleed hits and at least one rejection: the exact
    // kick list must come from the match rejecting hits, not from fewer hits being detected.
    EXPECT_EQ ((int) summary["learned_target"], 4);
    EXPECT_GE ((int) summary["learned_bleed"], 3);
    EXPECT_GT ((int) summary["rejected_match"], 0);
}

TEST_F (SoundMatch, savedStateRestoresTheLearnedSoundsInAFreshProcessor)
{
    // The bleed's own recording stands in for its sidechain: each learned bleed hit keeps that level.
    const auto run = runTool ({ "kick.wav", "--learn-target", "learn-kick.wav", "--learn-bleed", "learn-bleed.wav",
                                "--learn-sidechain", "learn-bleed.wav", "--auto-fit", "--save-state", "learned.state",
                                "--json" });
    ASSERT_EQ (run.status, 0) << run.err;
    const auto summary = run.json();
    ASSERT_GT ((int) summary["learned_target"], 0);

    juce::MemoryBlock blob;
    ASSERT_TRUE (file ("learned.state").loadFileAsData (blob));
    TamberloProcessor fresh;
    fresh.setStateInformation (blob.getData(), (int) blob.getSize());

    // The restored counts must equal what the learning run reported, so every learned hit survived
    // the state round trip.
    EXPECT_EQ (fresh.getEditorLink().getTarget().count.load(), (int) summary["learned_target"]);
    EXPECT_EQ (fresh.getEditorLink().getBleed().count.load(), (int) summary["learned_bleed"]);
    // A minimum no greater than the maximum means a learned level range exists; the cleared test
    // below expects the opposite once the target is gone.
    EXPECT_LE (fresh.getEditorLink().getLearnedMin(), fresh.getEditorLink().getLearnedMax());
    // Auto-fit placed the threshold 6 dB under the quietest learned kick, and the state kept it.
    EXPECT_NEAR (fresh.parameters.getRawParameterValue ("threshold")->load(), fresh.getEditorLink().getLearnedMin() - 6.0f, 0.051f);

    // The processor is prepared at 48 kHz with 512-sample blocks before its engine's learned hits
    // are read.
    fresh.prepareToPlay (48000.0, 512);
    int bleedWithSidechain = 0;
    // A bleed hit counts when its `sidechainDb` is above -100 dB. Every learned bleed hit should
    // count, since `--learn-sidechain` gave each one a level.
    fresh.engine.bleedHits.forEach ([&] (const LearnedHit& hit) { bleedWithSidechain += hit.sidechainDb > -100.0f ? 1 : 0; });
    EXPECT_EQ (bleedWithSidechain, (int) summary["learned_bleed"]);
    // Target hits were learned with no sidechain, so each must keep `unheardSidechainDb`.
    fresh.engine.targetHits.forEach ([] (const LearnedHit& hit) { EXPECT_EQ (hit.sidechainDb, unheardSidechainDb); });
}

TEST_F (SoundMatch, clearTargetForgetsTheLoadedTargetButKeepsTheBleed)
{
    ASSERT_EQ (runTool ({ "kick.wav", "--learn-target", "learn-kick.wav", "--learn-bleed", "learn-bleed.wav",
                          "--save-state", "learned.state", "-q" }).status, 0);
    // The second run starts from the first run's state and clears only the target before saving.
    ASSERT_EQ (runTool ({ "kick.wav", "--state", "learned.state", "--clear-target", "--save-state", "cleared.state", "-q" }).status, 0);

    // An `ASSERT` failing inside this lambda returns from the lambda only, so the test goes on to
    // the checks below.
    const auto restore = [this] (const char* name, TamberloProcessor& processor)
    {
        juce::MemoryBlock blob;
        ASSERT_TRUE (file (name).loadFileAsData (blob));
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    };
    TamberloProcessor learned, cleared;
    restore ("learned.state", learned);
    restore ("cleared.state", cleared);

    ASSERT_GT (learned.getEditorLink().getTarget().count.load(), 0);
    EXPECT_EQ (cleared.getEditorLink().getTarget().count.load(), 0);
    // A minimum above the maximum is how the level range reads when no target hit is learned.
    EXPECT_GT (cleared.getEditorLink().getLearnedMin(), cleared.getEditorLink().getLearnedMax()) << "no learned level range";
    // The bleed count must stay as the first state had it.
    EXPECT_EQ (cleared.getEditorLink().getBleed().count.load(), learned.getEditorLink().getBleed().count.load());
}
