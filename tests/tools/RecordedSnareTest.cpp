// Precise detection on a real recorded snare, whose attack a synthetic one does not imitate closely enough.
#include "RecordedTake.h"

#include "accuracy/MicMixer.h"

#include <gtest/gtest.h>

using namespace tamberlo;
using namespace tamberlo::test;
using namespace tamberlo::accuracy;

namespace
{
    constexpr double rate = 48000.0;

    /** "Snare Top" as AUTO-FIT set it on the accuracy set's snare takes, which differ in these two. */
    EngineRig snareTopRig (float threshold, float dynAmount)
    {
        return preciseRig (rate, { threshold, 60.0f, 40.0f, 150.0f, 9000.0f, dynAmount });
    }

    EngineRig ghostTakeSnareTopRig() { return snareTopRig (-43.7f, 0.0f); }
    EngineRig flamTakeSnareTopRig() { return snareTopRig (-43.9f, 30.0f); }
}

TEST (PreciseOnRecordedSnare, aFlamWhoseMainStrokeBuildsOverItsFirstMillisecondIsTwoNotesAndTeachesOneHit)
{
    // This snare's louder layers open with a slow push of the head, which the band's high-pass takes away,
    // and the stick clicks a fraction of a millisecond in. After a soft grace note 15.6 ms before, still
    // swelling, nothing rises 3 dB at the main stroke's first sample yet.
    const DrumKit kit (juce::File (DrumKit::defaultFolder), KitName::millo, rate);
    RecordedTake take (kit, rate, 0.6);
    take.add (Drum::snare, 30, 0.1, MicMixer::closeLevelDb (30));
    take.add (Drum::snare, 94, 0.1156, MicMixer::closeLevelDb (94));

    auto rig = flamTakeSnareTopRig();
    rig.run (take.signal);
    EXPECT_EQ (rig.listener.noteOnTimes().size(), 2u);

    // A soundcheck plays single strokes: a flam in it teaches its grace note only.
    auto learner = flamTakeSnareTopRig();
    learner.engine.learnMode = LearnMode::target;
    learner.run (take.signal);
    EXPECT_EQ (learner.engine.targetHits.count, 1);
}

TEST (PreciseOnRecordedSnare, aHiHatsBleedSevenMillisecondsIntoAGhostNoteIsNoFlam)
{
    // The hat's bleed rises well over the ghost note's settled peak and is detected over 8 ms after it, yet
    // the two begin 7 ms apart: within one stroke's own attack, no flam's main stroke.
    const DrumKit kit (juce::File (DrumKit::defaultFolder), KitName::millo, rate);
    RecordedTake take (kit, rate, 0.6);
    take.add (Drum::snare, 31, 0.1, MicMixer::closeLevelDb (31));
    take.add (Drum::hiHat, 90, 0.107, -22.0f);

    auto rig = ghostTakeSnareTopRig();
    rig.run (take.signal);
    EXPECT_EQ (rig.listener.noteOnTimes().size(), 1u);
}

TEST (PreciseOnRecordedSnare, aStrokeJustAfterTheHiHatsBleedIsPlacedPastTheBleedsRise)
{
    // A hi-hat's bleed reaches the snare mic 2.8 ms before a snare. Its own rise outweighs the snare's in the
    // change-point search, which starts the snare on it, and its hiss hides the snare's click; the snare
    // still rises as an onset in the band and in the whole signal's energy, where the hat's learned bleed
    // explains the band up to it.
    const DrumKit kit (juce::File (DrumKit::defaultFolder), KitName::millo, rate);
    const BleedPath hatIntoSnare { -14.0f, 96, 5000.0f }, snareIntoHat { -15.0f, 48, 5000.0f };
    const auto record = [&] (const std::vector<Stroke>& strokes, double seconds)
    {
        Prng random (9);
        const auto length = (int64_t) (seconds * rate);
        MicMixer snareMic (kit, rate, length), hatMic (kit, rate, length);
        snareMic.addClose (strokes, Drum::snare, 0.0f, random, -65.0f);
        snareMic.addBleed (strokes, Drum::hiHat, hatIntoSnare, random);
        snareMic.addRoomNoise (-65.0f, random);
        hatMic.addClose (strokes, Drum::hiHat, 0.0f, random, -65.0f);
        hatMic.addBleed (strokes, Drum::snare, snareIntoHat, random);
        hatMic.addRoomNoise (-65.0f, random);
        return std::make_pair (snareMic.getSamples(), hatMic.getSamples());
    };
    const auto hats = [] (double from, int count)
    {
        std::vector<Stroke> strokes;
        for (int i = 0; i < count; ++i)
            strokes.push_back ({ Drum::hiHat, from + 0.15 * i, i % 2 == 0 ? 100 : 70 });
        return strokes;
    };

    std::vector<Stroke> soundcheck;
    for (int i = 0; i < 12; ++i)
        soundcheck.push_back ({ Drum::snare, 0.1 + 0.5 * i, 127 - 8 * i });
    const auto learnTarget = record (soundcheck, 6.5).first;
    const auto learnBleed = record (hats (0.1, 20), 3.5);

    auto take = hats (0.1, 8);
    const double snareAt = take[4].seconds + (96 + 134) / rate;
    take.push_back ({ Drum::snare, snareAt, 99 });
    const auto played = record (take, 1.5);

    auto rig = ghostTakeSnareTopRig();
    learnThenMatchWithSidechain (rig, learnTarget, learnBleed.first, &learnBleed.second);
    rig.listener.midi.clear();
    rig.run (played.first, 512, &played.second);

    const auto notes = rig.listener.noteOnTimes();
    ASSERT_EQ (notes.size(), 1u);
    const auto previousRuns = (int64_t) (learnTarget.size() + learnBleed.first.size());
    const auto placed = notes[0] - previousRuns - rig.engine.delaySamples;
    EXPECT_NEAR ((double) placed, std::round (snareAt * rate), 0.00025 * rate);
}

TEST (PreciseOnRecordedSnare, aGhostNoteDetectedAtALaterPeakIsPlacedOnItsStart)
{
    // A ghost note whose peaks stand just over the threshold is detected at a later, louder one, up to 10 ms
    // after it began: further back than the search of a hit decided on its complete frame may reach.
    const DrumKit kit (juce::File (DrumKit::defaultFolder), KitName::blackPearl, rate);
    for (float peakDb : { -42.0f, -41.0f, -39.0f })
    {
        SCOPED_TRACE (peakDb);
        const double stroke = 0.1;
        RecordedTake take (kit, rate, 0.6);
        take.add (Drum::snare, 13, stroke, peakDb);

        auto rig = ghostTakeSnareTopRig();
        rig.run (take.signal);
        const auto notes = rig.listener.noteOnTimes();
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_NEAR ((double) (notes[0] - rig.engine.delaySamples), stroke * rate, 0.00025 * rate);
    }
}
