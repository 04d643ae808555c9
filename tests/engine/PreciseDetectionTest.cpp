#include "EngineHarness.h"

#include "engine/Conversions.h"
#include "engine/PreciseFit.h"

#include <gtest/gtest.h>

using namespace tamberlo;
using namespace tamberlo::test;

namespace
{
    constexpr double rate = 48000.0;

    int samples (double seconds) { return (int) std::lround (seconds * rate); }

    /** Notes of a signal played through an engine with the given settings, in Classic and in Precise. */
    struct Notes
    {
        size_t classic = 0, precise = 0;
    };

    template <typename Configure>
    Notes countNotes (const Signal& signal, Configure&& configure)
    {
        Notes notes;
        for (const auto mode : { DetectMode::classic, DetectMode::precise })
        {
            EngineRig rig (rate);
            configure (rig.engine.settings);
            rig.engine.settings.detectMode = mode;
            rig.engine.reset();
            rig.run (signal);
            (mode == DetectMode::classic ? notes.classic : notes.precise) = rig.listener.noteOnTimes().size();
        }
        return notes;
    }

    void kickSettings (EngineSettings& s)
    {
        s.threshold = -40.0f;
        s.lpf = 180.0f;
        s.retrigger = 60.0f;
        s.sensitivity = 60.0f;
    }
}

TEST (PreciseDetection, aDoubleKickInSixteenthsAt170BpmGivesTwoNotes)
{
    const int first = samples (0.1), second = first + samples (60.0 / 170.0 / 4.0);
    auto signal = silence (samples (0.8));
    addSwellingKick (signal, first, rate, 0.5f, 0.001, 55.0, 0.25); // a long boom still sounding at the second stroke
    addSwellingKick (signal, second, rate, 0.5f, 0.001, 55.0, 0.25);

    const auto notes = countNotes (signal, kickSettings);
    EXPECT_EQ (notes.precise, 2u);
    EXPECT_LT (notes.classic, 2u) << "the fixture must hide the second stroke from the classic rise test";
}

TEST (PreciseDetection, aFlamIsTwoNotesAndARingingTomOne)
{
    struct Case { const char* name; bool flam; size_t notes; };
    for (const auto c : { Case { "flam", true, 2 }, Case { "ringing tom", false, 1 } })
    {
        SCOPED_TRACE (c.name);
        auto signal = silence (samples (1.5));
        if (c.flam)
        {
            addSnare (signal, samples (0.1), rate, 0.25f, 3);
            addSnare (signal, samples (0.125), rate, 0.9f, 4);
        }
        else
            addRingingTom (signal, samples (0.1), rate, 0.8f);

        const auto notes = countNotes (signal, [] (EngineSettings& s)
        {
            s.threshold = -45.0f;
            s.retrigger = 40.0f;
            s.sensitivity = 60.0f;
        });
        EXPECT_EQ (notes.precise, c.notes);
    }
}

TEST (PreciseDetection, aGhostNoteOfALearnedSnareTriggersWhileTheLearnedBleedDoesNot)
{
    EngineRig rig (rate);
    auto& engine = rig.engine;
    engine.settings.detectMode = DetectMode::precise;
    engine.settings.threshold = -50.0f;
    engine.settings.matchEnable = true;
    engine.reset();

    // Learn loud and medium snare strokes, then kick and hi-hat bleed.
    auto learnTarget = silence (samples (2.0));
    for (int i = 0; i < 6; ++i)
        addSnare (learnTarget, samples (0.1 + 0.3 * i), rate, i % 2 == 0 ? 0.9f : 0.5f, (uint32_t) (10 + i));
    engine.learnMode = LearnMode::target;
    rig.run (learnTarget);

    auto learnBleed = silence (samples (2.0));
    for (int i = 0; i < 6; ++i)
    {
        if (i % 2 == 0)
            addKick (learnBleed, samples (0.1 + 0.3 * i), rate, 0.05f);
        else
            addNoiseBurst (learnBleed, samples (0.1 + 0.3 * i), rate, 0.04f, 0.01, (uint32_t) (30 + i));
    }
    engine.learnMode = LearnMode::bleed;
    rig.run (learnBleed);
    engine.learnMode = LearnMode::off;

    // Then play a ghost note, much softer (and darker) than anything learned, and the same bleed.
    auto take = silence (samples (1.2));
    addSnare (take, samples (0.1), rate, 0.12f, 50);
    addKick (take, samples (0.4), rate, 0.05f);
    addNoiseBurst (take, samples (0.7), rate, 0.04f, 0.01, 51);
    rig.listener.events.clear();
    rig.run (take);

    ASSERT_EQ (rig.listener.events.size(), 3u);
    EXPECT_EQ (rig.listener.events[0].outcome, HitOutcome::triggered) << "the ghost note";
    EXPECT_EQ (rig.listener.events[1].outcome, HitOutcome::rejectedMatch) << "the kick bleed";
    EXPECT_EQ (rig.listener.events[2].outcome, HitOutcome::rejectedMatch) << "the hi-hat bleed";
}

TEST (PreciseFit, sensitivityKeepsLearnedBleedThatSoundsLikeTheTargetSilent)
{
    Fingerprint shape {};
    shape[3] = 6.0f;
    shape[20] = -6.0f;

    LearnedHits target, bleed;
    for (int i = 0; i < 8; ++i)
        target.add ({ -30.0f + 3.0f * (float) i, 20.0f + (float) i, shape });

    // Bleed as loud as the target and with its sound: only its smaller rise can keep it out.
    for (int i = 0; i < 4; ++i)
        bleed.add ({ -20.0f, 9.0f + 0.5f * (float) i, shape });

    PreciseFit fit;
    ASSERT_TRUE (fitFromLearnedHits (target, bleed, true, 50.0f, fit));
    const float onsetDb = onsetDbForSensitivity (fit.sensitivity);
    EXPECT_GT (onsetDb, 10.5f) << "every learned bleed hit rises less than the fit asks";
    EXPECT_LE (onsetDb, 20.0f) << "every learned target hit still rises enough";
    EXPECT_FLOAT_EQ (fit.threshold, -36.0f);
    EXPECT_FLOAT_EQ (fit.inLow, -31.0f);
    EXPECT_FLOAT_EQ (fit.inHigh, -9.0f);

    // With no such bleed the fit goes as sharp as its cap.
    PreciseFit sharp;
    ASSERT_TRUE (fitFromLearnedHits (target, {}, true, 50.0f, sharp));
    EXPECT_GT (sharp.sensitivity, fit.sensitivity);

    EXPECT_FALSE (fitFromLearnedHits ({}, bleed, true, 50.0f, sharp)) << "nothing learned as target";
}

TEST (PreciseFit, learnedBleedSwitchesTheSoundMatchOnAndIsFittedForIt)
{
    Fingerprint targetShape {}, bleedShape {};
    targetShape[3] = 6.0f;
    bleedShape[20] = 12.0f;

    LearnedHits target, bleed;
    for (int i = 0; i < 8; ++i)
        target.add ({ -30.0f + 3.0f * (float) i, 20.0f, targetShape });
    // Quieter bleed of another sound that rises as sharply as the target: only the match tells it apart.
    for (int i = 0; i < 4; ++i)
        bleed.add ({ -33.0f, 20.0f, bleedShape });

    struct Case { const char* name; bool matchOn, withBleed, fittedMatch; float threshold; };
    for (const auto c : { Case { "match off, bleed learned", false, true, true, -36.0f },
                          Case { "match on, bleed learned", true, true, true, -36.0f },
                          Case { "match off, no bleed", false, false, false, -36.0f } })
    {
        SCOPED_TRACE (c.name);
        PreciseFit fit;
        ASSERT_TRUE (fitFromLearnedHits (target, c.withBleed ? bleed : LearnedHits {}, c.matchOn, 50.0f, fit));
        EXPECT_EQ (fit.matchEnable, c.fittedMatch);
        EXPECT_FLOAT_EQ (fit.threshold, c.threshold) << "the match, not the threshold, keeps this bleed out";
        EXPECT_FLOAT_EQ (fit.sensitivity, sensitivityForOnsetDb (onsetDbForSensitivity (60.0f)));
    }
}
