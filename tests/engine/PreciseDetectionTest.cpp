#include "EngineHarness.h"

#include "engine/Conversions.h"
#include "engine/PreciseFit.h"

#include <gtest/gtest.h>

#include <cmath>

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

    /** Sets a rig's detection mode, with a threshold under every stroke of these fixtures. */
    void startIn (EngineRig& rig, DetectMode mode)
    {
        rig.engine.settings.detectMode = mode;
        rig.engine.settings.threshold = -50.0f;
        rig.engine.reset();
    }

    /** Learns a kick played at two strengths and the snare's bleed into the kick mic, then judges hits by
        sound and by the sidechain (the snare's own mic). */
    void learnKickAndSnareBleed (EngineRig& rig, float loudKick, float softKick, bool snareMicWhileLearning = false)
    {
        auto learnTarget = silence (samples (2.0)), learnBleed = silence (samples (2.0));
        for (int i = 0; i < 6; ++i)
        {
            addKick (learnTarget, samples (0.1 + 0.3 * i), rate, i % 2 == 0 ? loudKick : softKick);
            addSnare (learnBleed, samples (0.1 + 0.3 * i), rate, 0.1f, (uint32_t) (20 + i));
        }
        // The snare's own mic hears it ten times louder than the kick mic does.
        auto snareMic = learnBleed;
        for (auto& x : snareMic)
            x *= 10.0f;
        learnThenMatchWithSidechain (rig, learnTarget, learnBleed, snareMicWhileLearning ? &snareMic : nullptr);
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
    // The first stroke's boom still sounds at the second stroke. A softer second stroke climbs only about
    // half an onset over the level the boom had fallen back to, so it must be measured from where that
    // level stood before its climb.
    struct Case { const char* name; float secondAmplitude; double decaySeconds; };
    for (const auto& c : { Case { "equal strokes, long boom", 0.5f, 0.25 }, Case { "softer second stroke", 0.3f, 0.1 } })
    {
        const int first = samples (0.1), second = first + samples (60.0 / 170.0 / 4.0);
        auto signal = silence (samples (0.8));
        addSwellingKick (signal, first, rate, 0.5f, 0.001, 55.0, c.decaySeconds);
        addSwellingKick (signal, second, rate, c.secondAmplitude, 0.001, 55.0, c.decaySeconds);

        const auto notes = countNotes (signal, kickSettings);
        EXPECT_EQ (notes.precise, 2u) << c.name;
        EXPECT_LT (notes.classic, 2u) << c.name << ": the fixture must hide the second stroke from the classic rise test";
    }
}

TEST (PreciseDetection, theHostsBlockSizeMovesNoNote)
{
    // Precise carries its levels and the stroke's bounds from one block to the next: a double kick and a
    // flam give the same notes, at the same samples and velocities, whatever the blocks.
    const int kick = samples (0.1), flam = samples (0.6);
    auto signal = silence (samples (1.2));
    addSwellingKick (signal, kick, rate, 0.5f, 0.001, 55.0, 0.25);
    addSwellingKick (signal, kick + samples (60.0 / 170.0 / 4.0), rate, 0.5f, 0.001, 55.0, 0.25);
    addSnare (signal, flam, rate, 0.25f, 3);
    addSnare (signal, flam + samples (0.025), rate, 0.9f, 4);

    std::vector<std::vector<uint8_t>> notesPerBlockSize;
    std::vector<std::vector<int64_t>> timesPerBlockSize;
    for (const int blockSize : { 512, 1, 61, 4096 })
    {
        EngineRig rig (rate);
        kickSettings (rig.engine.settings);
        rig.engine.settings.lpf = 20000.0f;  // the snare's strokes too
        rig.engine.settings.detectMode = DetectMode::precise;
        rig.engine.reset();
        rig.run (signal, blockSize);
        std::vector<uint8_t> velocities;
        for (const auto& m : rig.listener.midi)
            if (m.isNoteOn())
                velocities.push_back (m.data2);
        notesPerBlockSize.push_back (velocities);
        timesPerBlockSize.push_back (rig.listener.noteOnTimes());
    }
    EXPECT_GE (timesPerBlockSize.front().size(), 4u) << "the fixture must give both strokes of each pair";
    for (size_t k = 1; k < timesPerBlockSize.size(); ++k)
    {
        EXPECT_EQ (timesPerBlockSize[k], timesPerBlockSize.front()) << "block size case " << k;
        EXPECT_EQ (notesPerBlockSize[k], notesPerBlockSize.front()) << "block size case " << k;
    }
}

TEST (PreciseDetection, aSoftSwellInALoudKicksRingingIsANoteOnlyWithAnAttackOfItsOwn)
{
    // 130 ms after a loud stroke, something 16 dB softer rises out of its boom at another pitch. Without a
    // beater's click it is the drum's own ringing bouncing back; with one, a soft stroke.
    struct Case { const char* name; bool click; size_t notes; };
    for (const auto& c : { Case { "a swell", false, 1u }, Case { "a soft stroke", true, 2u } })
    {
        const int first = samples (0.1), second = first + samples (0.13);
        auto signal = silence (samples (0.8));
        addNoiseBurst (signal, 0, rate, 0.0016f, 1.0e9, 7);  // a room loud enough to hide the swell's slope
        addSwellingKick (signal, first, rate, 0.5f, 0.001, 55.0, 0.05);
        for (int i = second; i < (int) signal.size(); ++i)
        {
            const double t = (i - second) / rate;
            const double rise = t < 0.002 ? 0.5 - 0.5 * std::cos (3.14159265 * t / 0.002) : 1.0;
            signal[(size_t) i] += (float) (0.08 * rise * std::exp (-t / 0.1) * std::sin (6.283185307 * 75.0 * t));
        }
        if (c.click)
            addNoiseBurst (signal, second, rate, 0.02f, 0.0005, 3);

        const auto notes = countNotes (signal, kickSettings);
        EXPECT_EQ (notes.precise, c.notes) << c.name;
    }
}

TEST (PreciseDetection, aSoftClicklessRiseOutOfABeatingKicksNullIsANoteOnlyAboveWhereTheRingingFellFrom)
{
    // A kick ringing in two modes 6 Hz apart dives into a null every 167 ms. Out of its second null something
    // over 20 dB softer than the stroke rises, at another pitch and without a click. Under where the ringing
    // stood before it last fell by half an onset into the null, it may be the ringing swelling back, however
    // deep the null; above it, it is not.
    struct Case { const char* name; float amplitude; size_t notes; };
    for (const auto& c : { Case { "under where the ringing fell from", 0.03f, 1u }, Case { "above it", 0.045f, 2u } })
    {
        const int first = samples (0.1), second = first + samples (0.25);
        auto signal = silence (samples (0.8));
        addNoiseBurst (signal, 0, rate, 0.0008f, 1.0e9, 7);
        for (int i = first; i < (int) signal.size(); ++i)
        {
            const double t = (i - first) / rate;
            const double ring = std::cos (6.283185307 * 55.0 * t) + std::cos (6.283185307 * 61.0 * t);
            signal[(size_t) i] += (float) (0.25 * std::exp (-t / 0.07) * ring);
        }
        for (int i = second; i < (int) signal.size(); ++i)
        {
            const double t = (i - second) / rate;
            const double rise = t < 0.002 ? 0.5 - 0.5 * std::cos (3.14159265 * t / 0.002) : 1.0;
            signal[(size_t) i] += (float) (c.amplitude * rise * std::exp (-t / 0.1) * std::sin (6.283185307 * 75.0 * t));
        }

        const auto notes = countNotes (signal, kickSettings);
        EXPECT_EQ (notes.precise, c.notes) << c.name;
    }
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

TEST (PreciseDetection, aLearnedDrumsStrokeTriggersWhileAnotherDrumsMicIsLoudButItsBleedDoesNot)
{
    for (const auto mode : { DetectMode::classic, DetectMode::precise })
    {
        SCOPED_TRACE (mode == DetectMode::precise ? "precise" : "classic");
        EngineRig rig (rate);
        startIn (rig, mode);

        // Learn the kick and the snare's bleed into the kick mic.
        learnKickAndSnareBleed (rig, 0.8f, 0.4f);

        // A kick landing with a loud snare stroke, then the snare's bleed alone; the snare's own mic is
        // the sidechain and is far louder than both at those moments.
        auto take = silence (samples (0.8)), snareMic = silence (samples (0.8));
        addKick (take, samples (0.1), rate, 0.2f);
        addSnare (take, samples (0.1), rate, 0.03f, 40);
        addSnare (snareMic, samples (0.1), rate, 0.9f, 40);
        addSnare (take, samples (0.5), rate, 0.1f, 41);
        addSnare (snareMic, samples (0.5), rate, 0.9f, 41);
        rig.listener.events.clear();
        rig.run (take, 512, &snareMic);

        ASSERT_EQ (rig.listener.events.size(), 2u);
        EXPECT_EQ (rig.listener.events[0].outcome,
                   mode == DetectMode::precise ? HitOutcome::triggered : HitOutcome::rejectedSidechain) << "the kick";
        EXPECT_EQ (rig.listener.events[1].outcome, HitOutcome::rejectedMatch) << "the snare's bleed";
    }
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

TEST (PreciseDetection, aSoftStrokeUnderLoudCymbalBleedIsTheDrumOnlyWhileTheSidechainsDrumIsSilent)
{
    // A tom mic: the learned tom, the learned bleed of a cymbal and of the kick, whose own mic is the
    // sidechain. A soft tom stroke lands with a loud cymbal stroke and sounds more like the cymbal.
    struct Case
    {
        const char* name;
        float tom, cymbal;  // amplitudes in the tom mic
        bool kickOnSidechain;
        DetectMode mode;
        HitOutcome expected;
    };
    for (const auto& c : { Case { "kick mic silent", 0.1f, 0.04f, false, DetectMode::precise, HitOutcome::triggered },
                           Case { "kick mic loud", 0.1f, 0.04f, true, DetectMode::precise, HitOutcome::rejectedMatch },
                           Case { "the cymbal alone", 0.0f, 0.04f, false, DetectMode::precise, HitOutcome::rejectedMatch },
                           Case { "far softer than anything learned", 0.01f, 0.004f, false, DetectMode::precise,
                                  HitOutcome::rejectedMatch },
                           Case { "classic", 0.1f, 0.04f, false, DetectMode::classic, HitOutcome::rejectedMatch } })
    {
        SCOPED_TRACE (c.name);
        EngineRig rig (rate);
        startIn (rig, c.mode);

        auto learnTarget = silence (samples (2.0)), learnBleed = silence (samples (2.0));
        for (int i = 0; i < 6; ++i)
        {
            addKick (learnTarget, samples (0.1 + 0.3 * i), rate, i % 2 == 0 ? 0.6f : 0.3f, 100.0, 0.2);
            if (i % 2 == 0)
                addKick (learnBleed, samples (0.1 + 0.3 * i), rate, 0.1f, 50.0);
            else
                addNoiseBurst (learnBleed, samples (0.1 + 0.3 * i), rate, 0.1f, 0.1, (uint32_t) (30 + i));
        }
        learnThenMatchWithSidechain (rig, learnTarget, learnBleed);

        auto take = silence (samples (0.6)), kickMic = silence (samples (0.6));
        addKick (take, samples (0.1), rate, c.tom, 100.0, 0.2);
        addNoiseBurst (take, samples (0.1), rate, c.cymbal, 0.1, 40);
        addNoiseBurst (kickMic, samples (0.0), rate, 0.0005f, 1.0, 41);  // the kick mic's own hiss
        if (c.kickOnSidechain)
            addKick (kickMic, samples (0.1), rate, 0.9f, 50.0);
        rig.listener.events.clear();
        rig.run (take, 512, &kickMic);

        ASSERT_EQ (rig.listener.events.size(), 1u);
        EXPECT_EQ (rig.listener.events[0].outcome, c.expected);
    }
}

TEST (PreciseDetection, aKickLandingWithALoudSnareIsTheKickWhileTheSnaresBleedAloneIsNot)
{
    // A kick mic, with the snare's own mic as the sidechain. The snare's bleed sounds in the kick mic in
    // proportion to the snare mic's level; a soft kick landing with it sounds more like that bleed than like
    // the kick, but makes the hit louder than the bleed alone would be.
    struct Case
    {
        const char* name;
        float kick, snare;  // the kick's amplitude; the snare's in both mics, relative to the strokes before
        DetectMode mode;
        HitOutcome expected;
    };
    for (const auto& c : { Case { "a soft kick with the snare", 0.04f, 1.0f, DetectMode::precise, HitOutcome::triggered },
                           Case { "the snare alone, twice as hard", 0.0f, 2.0f, DetectMode::precise, HitOutcome::rejectedMatch },
                           // The bleed alone now gives more than half the hit's power: the kick is not told apart.
                           Case { "the same kick with the snare twice as hard", 0.04f, 2.0f, DetectMode::precise,
                                  HitOutcome::rejectedMatch },
                           Case { "classic", 0.04f, 1.0f, DetectMode::classic, HitOutcome::rejectedMatch } })
    {
        SCOPED_TRACE (c.name);
        EngineRig rig (rate);
        startIn (rig, c.mode);

        learnKickAndSnareBleed (rig, 0.4f, 0.1f);

        // The snare alone a few times, then the case's stroke.
        constexpr int before = 5;
        auto take = silence (samples (0.3 * (before + 2))), snareMic = take;
        const auto addSnareStroke = [&] (int at, float scale, uint32_t seed)
        {
            auto stroke = silence ((int) take.size());
            addSnare (stroke, at, rate, 0.1f, seed);
            for (size_t i = 0; i < take.size(); ++i)
            {
                take[i] += scale * stroke[i];
                snareMic[i] += 10.0f * scale * stroke[i];
            }
        };
        for (int i = 0; i < before; ++i)
            addSnareStroke (samples (0.1 + 0.3 * i), 1.0f - 0.1f * (float) i, (uint32_t) (40 + i));
        const int at = samples (0.1 + 0.3 * before);
        addSnareStroke (at, c.snare, 50);
        addKick (take, at, rate, c.kick);
        rig.listener.events.clear();
        rig.run (take, 512, &snareMic);

        ASSERT_EQ (rig.listener.events.size(), (size_t) before + 1);
        for (int i = 0; i < before; ++i)
            EXPECT_NE (rig.listener.events[(size_t) i].outcome, HitOutcome::triggered) << "the snare's bleed " << i;
        EXPECT_EQ (rig.listener.events.back().outcome, c.expected);
    }
}

TEST (PreciseDetection, aKickThatLandsWithEverySnareIsHeardOnceTheSnaresBleedLevelIsKnown)
{
    // How loud the snare's bleed is for its own mic's level comes from the bleed learned with the snare mic
    // connected, or from the take's snare strokes heard alone. A kick under the snare that was rejected
    // before that was known must not count as the snare's bleed: it would make the bleed seem louder and
    // reject the kicks after it.
    struct Case
    {
        const char* name;
        bool snareMicWhileLearning;
        int kicksFirst, snaresAlone, kicksAfter;
        int expectedKickNotes;  // among the kicks after
    };
    for (const auto& c : { Case { "bleed learned with the snare mic", true, 0, 0, 4, 4 },
                           Case { "learned without it, never heard alone", false, 0, 0, 4, 0 },
                           Case { "learned without it, kicks before the snare alone", false, 5, 4, 3, 3 } })
    {
        SCOPED_TRACE (c.name);
        EngineRig rig (rate);
        startIn (rig, DetectMode::precise);
        learnKickAndSnareBleed (rig, 0.4f, 0.1f, c.snareMicWhileLearning);

        const int strokes = c.kicksFirst + c.snaresAlone + c.kicksAfter;
        auto take = silence (samples (0.3 * (strokes + 1))), snareMic = take;
        for (int i = 0; i < strokes; ++i)
        {
            const int at = samples (0.1 + 0.3 * i);
            auto stroke = silence ((int) take.size());
            addSnare (stroke, at, rate, 0.1f, (uint32_t) (60 + i));
            for (size_t k = 0; k < take.size(); ++k)
            {
                take[k] += stroke[k];
                snareMic[k] += 10.0f * stroke[k];
            }
            const bool snareAlone = i >= c.kicksFirst && i < c.kicksFirst + c.snaresAlone;
            if (! snareAlone)
                addKick (take, at, rate, 0.04f);
        }
        rig.listener.events.clear();
        rig.run (take, 512, &snareMic);

        ASSERT_EQ (rig.listener.events.size(), (size_t) strokes);
        int kickNotes = 0;
        for (int i = c.kicksFirst + c.snaresAlone; i < strokes; ++i)
            kickNotes += rig.listener.events[(size_t) i].outcome == HitOutcome::triggered ? 1 : 0;
        EXPECT_EQ (kickNotes, c.expectedKickNotes);
        for (int i = c.kicksFirst; i < c.kicksFirst + c.snaresAlone; ++i)
            EXPECT_NE (rig.listener.events[(size_t) i].outcome, HitOutcome::triggered) << "the snare alone " << i;
    }
}
