/*
 * Tests how the engine decides what a detected hit becomes: triggered, learned as target or bleed,
 * or rejected by sound matching or by the sidechain. Helpers place a kick or a noise-burst hat at
 * sample 1000 of 6000 samples of silence. They run it through a bare EngineRig to read back the
 * fingerprint the engine reports, and wrap that fingerprint in a one-hit SoundProfile with learn.
 * Each test then sets profiles and settings on a fresh rig, runs a signal and checks the one
 * HitEvent the listener recorded. Depending on the test, it also checks the MIDI sent, the profile
 * counts or the learned level range.
 */
#include "EngineHarness.h"

#include "engine/Conversions.h"
#include "engine/VelocityMapping.h"

#include <gtest/gtest.h>

using namespace tamberlo;
using namespace tamberlo::test;

namespace
{
    // Shared by kick and hat so both put their hit at the same sample. The 1000 samples of lead-in
    // leave room for the analysis frame, which starts 32 samples before the onset.
    constexpr int onset = 1000, length = 6000;

    Signal kick (float amplitude = 0.5f)
    {
        auto s = silence (length);
        // Built at 48 kHz, the rate the rigs in this file use unless one is given explicitly.
        addKick (s, onset, 48000.0, amplitude, 60.0, 0.04);
        return s;
    }

    Signal hat (float amplitude = 0.5f)
    {
        auto s = silence (length);
        addNoiseBurst (s, onset, 48000.0, amplitude, 0.01, 5);
        return s;
    }

    /** The fingerprint the engine gives a signal's hit. */
    Fingerprint learnedShapeOf (const Signal& signal)
    {
        // A fresh rig has no profiles and no learn mode, so the hit triggers and its features are
        // recorded. at (0) throws if nothing was detected.
        EngineRig rig;
        rig.run (signal);
        return rig.listener.events.at (0).features;
    }

    SoundProfile profileOf (const Fingerprint& f)
    {
        // A new profile with a single fingerprint learned, so its count is 1. A later learned hit
        // makes it 2.
        SoundProfile p;
        learn (p, f);
        return p;
    }

    const HitEvent& onlyEvent (const EngineRig& rig)
    {
        // EXPECT rather than ASSERT, so the caller keeps checking. The at (0) below still throws
        // when there is no event.
        EXPECT_EQ (rig.listener.events.size(), 1u);
        return rig.listener.events.at (0);
    }
}

TEST (HitDecision, aTriggeredHitReportsItsTimeLevelVelocityMatchesAndFingerprint)
{
    EngineRig rig;
    rig.engine.targetProfile = profileOf (learnedShapeOf (kick()));
    rig.engine.bleedProfile = profileOf (learnedShapeOf (hat()));
    const auto signal = kick (0.25f);
    // The kick is learned at 0.5 and played at 0.25, so its shape matches the target while its
    // level differs.
    rig.run (signal);

    const auto& e = onlyEvent (rig);
    EXPECT_EQ (e.outcome, HitOutcome::triggered);
    // The event is placed one latency after the onset; at 48 kHz that latency is 768 samples.
    EXPECT_EQ (e.time, onset + 768);
    EXPECT_NEAR (e.levelDb, levelToDb (0.25f), 0.01);
    EXPECT_EQ (e.velocity, hitVelocity (e.levelDb, rig.engine.settings));
    // The note-on's velocity byte (data2) must equal the velocity the event reports.
    EXPECT_EQ (rig.listener.midi.at (0).data2, e.velocity);
    EXPECT_NEAR (e.targetMatch, 100.0f, 0.01f);   // the same shape, 6 dB softer
    EXPECT_GE (e.bleedMatch, 0.0f);
    EXPECT_LT (e.bleedMatch, 50.0f);

    BandAnalyser analyser;
    analyser.prepare (48000.0, 512, 32);
    // The fingerprint is recomputed independently with a fresh BandAnalyser from 32 samples before
    // the onset. This is the same frame the engine analyses: it ends at onset + 479, the sample
    // where the hit is finalised.
    const auto expected = analyser.computeFeatures (signal.data() + onset - 32, 511, 0);
    for (int b = 0; b < numBands; ++b)
        EXPECT_NEAR (e.features[(size_t) b], expected[(size_t) b], 1e-4) << "band " << b;
}

TEST (HitDecision, learningATargetAddsTheHitAndStillTriggersWhateverTheMatch)
{
    EngineRig rig;
    auto& engine = rig.engine;
    engine.targetProfile = profileOf (learnedShapeOf (hat()));
    engine.settings.matchEnable = true;
    engine.settings.matchAmount = 100.0f;
    engine.learnMode = LearnMode::target;
    // The kick does not resemble the hat target and matching demands 100 %, yet learning a target
    // still triggers.
    rig.run (kick (0.25f));

    const auto& e = onlyEvent (rig);
    EXPECT_EQ (e.outcome, HitOutcome::learnedTarget);
    EXPECT_GT (e.velocity, 0);
    EXPECT_LT (e.targetMatch, 50.0f);            // measured against what was learned before
    EXPECT_EQ (rig.listener.noteOnTimes(), std::vector<int64_t> { onset + 768 });
    // One hit came from profileOf and this learned hit is the second.
    EXPECT_EQ (engine.targetProfile.count, 2);
    // profileOf does not touch the learned range, so this hit alone sets both its ends.
    EXPECT_EQ (engine.learnedMin, e.levelDb);
    EXPECT_EQ (engine.learnedMax, e.levelDb);
}

TEST (HitDecision, learningBleedAddsTheHitAndSendsNoNote)
{
    EngineRig rig;
    rig.engine.learnMode = LearnMode::bleed;
    rig.run (hat());

    EXPECT_EQ (onlyEvent (rig).outcome, HitOutcome::learnedBleed);
    EXPECT_EQ (onlyEvent (rig).velocity, 0);
    EXPECT_TRUE (rig.listener.midi.empty());
    EXPECT_EQ (rig.engine.bleedProfile.count, 1);
    EXPECT_EQ (rig.engine.targetProfile.count, 0);
    // No gate opening is queued for a bleed hit, because it sends no note.
    EXPECT_EQ (rig.engine.getGate().getQueuedCount(), 0);
}

TEST (HitDecision, soundMatchingRejectsHitsUnlikeTheTargetOrMoreLikeTheBleed)
{
    const auto kickShape = learnedShapeOf (kick()), hatShape = learnedShapeOf (hat());

    struct Case { const char* name; bool matchOn; bool hasTarget; bool hasBleed; bool playKick; HitOutcome outcome; };
    const Case cases[] {
        { "kick against kick", true, true, false, true, HitOutcome::triggered },
        { "hat against kick", true, true, false, false, HitOutcome::rejectedMatch },
        { "hat, matching off", false, true, false, false, HitOutcome::triggered },
        { "hat, nothing learned", true, false, true, false, HitOutcome::triggered },
        { "hat nearer the bleed", true, true, true, false, HitOutcome::rejectedMatch },
        { "kick nearer the target", true, true, true, true, HitOutcome::triggered },
    };

    // Each case uses a fresh rig, so no profile or setting carries over from the previous case.
    for (const auto& c : cases)
    {
        EngineRig rig;
        rig.engine.settings.matchEnable = c.matchOn;
        // With a bleed profile the amount is 0, so only the comparison with the bleed can reject.
        rig.engine.settings.matchAmount = c.hasBleed ? 0.0f : 50.0f;
        if (c.hasTarget)
            rig.engine.targetProfile = profileOf (kickShape);
        if (c.hasBleed)
            rig.engine.bleedProfile = profileOf (hatShape);
        rig.run (c.playKick ? kick() : hat());

        const auto& e = onlyEvent (rig);
        EXPECT_EQ (e.outcome, c.outcome) << c.name;
        // A MIDI note is sent exactly when the outcome is triggered.
        EXPECT_EQ (rig.listener.midi.empty(), c.outcome != HitOutcome::triggered) << c.name;
    }
}

TEST (HitDecision, aMatchExactlyAtTheRequiredAmountOrATieWithTheBleedPasses)
{
    // A kick played against a hat-ish target scores some exact percentage; require exactly that, then a hair more.
    EngineRig probe;
    probe.engine.targetProfile = profileOf (learnedShapeOf (hat()));
    probe.run (kick());
    const float score = onlyEvent (probe).targetMatch;
    ASSERT_GT (score, 0.0f);

    struct Case { float amount; bool tiedBleed; HitOutcome outcome; };
    // nextafter toward 200 is the smallest float above score. The first two cases show the
    // required amount is met inclusively. In the third, the bleed profile is the target profile
    // itself, so both matches are equal.
    const Case cases[] { { score, false, HitOutcome::triggered }, { std::nextafter (score, 200.0f), false, HitOutcome::rejectedMatch },
                         { score, true, HitOutcome::triggered } };
    for (const auto c : cases)
    {
        EngineRig rig;
        rig.engine.settings.matchEnable = true;
        rig.engine.settings.matchAmount = c.amount;
        rig.engine.targetProfile = probe.engine.targetProfile;
        if (c.tiedBleed)
            rig.engine.bleedProfile = probe.engine.targetProfile;
        rig.run (kick());
        EXPECT_EQ (onlyEvent (rig).outcome, c.outcome) << c.amount << (c.tiedBleed ? " with tied bleed" : "");
    }
}

TEST (HitDecision, aHitIsRejectedWhenTheSidechainIsLouderByMoreThanTheMargin)
{
    struct Case { float sidechainGain, marginDb; bool scOn; HitOutcome outcome; };
    const Case cases[] {
        { 1.0f, 0.0f, true, HitOutcome::triggered },           // equal level is accepted
        { 1.2f, 0.0f, true, HitOutcome::rejectedSidechain },   // +1.6 dB
        { 1.2f, 3.0f, true, HitOutcome::triggered },
        { 4.0f, 0.0f, false, HitOutcome::triggered },          // rejection off
        { 0.5f, -3.0f, true, HitOutcome::triggered },          // -6 dB is within a -3 dB margin …
        { 0.5f, -9.0f, true, HitOutcome::rejectedSidechain },  // … but not within -9 dB
    };

    for (const auto c : cases)
    {
        EngineRig rig;
        rig.engine.settings.scEnable = c.scOn;
        rig.engine.settings.scMargin = c.marginDb;
        const auto main = kick (0.25f);
        // The sidechain is the main signal scaled, so its level differs by 20·log10(gain): 1.2
        // gives +1.58 dB and 0.5 gives -6.02 dB. A hit is rejected when that difference exceeds
        // the margin, so -6.02 > -9 rejects while -6.02 > -3 does not.
        auto sidechain = main;
        for (auto& x : sidechain)
            x *= c.sidechainGain;
        // Run in 512-sample blocks with the sidechain passed alongside the main input.
        rig.run (main, 512, &sidechain);

        EXPECT_EQ (onlyEvent (rig).outcome, c.outcome) << c.sidechainGain << " / " << c.marginDb;
    }
}

TEST (HitDecision, profilesAndTheLearnedRangeSurvivePrepareAndReset)
{
    EngineRig rig;
    rig.engine.learnMode = LearnMode::target;
    rig.run (kick());
    rig.engine.learnMode = LearnMode::off;
    const auto learnedMin = rig.engine.learnedMin;

    // Changing rate and resetting must keep what was learned: the profile count and the learned
    // minimum.
    rig.engine.prepare (96000.0, 2);
    rig.engine.reset();
    EXPECT_EQ (rig.engine.targetProfile.count, 1);
    EXPECT_EQ (rig.engine.learnedMin, learnedMin);

    // Same bin width at 96 kHz: the kick still matches what was learned at 48 kHz.
    EngineRig at96 (96000.0);
    at96.engine.targetProfile = rig.engine.targetProfile;
    // 12000 samples with the onset at 2000 span the same 125 ms, with the onset at the same
    // moment, as the 48 kHz kick.
    auto signal = silence (12000);
    addKick (signal, 2000, 96000.0, 0.5f, 60.0, 0.04);
    at96.run (signal);
    EXPECT_GT (onlyEvent (at96).targetMatch, 90.0f);
}
