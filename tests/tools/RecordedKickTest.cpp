// Precise detection on a real recorded kick (Debian's hydrogen-drumkits, which scripts/setup.sh installs),
// whose boom and attack a synthetic one does not imitate closely enough.
#include "RecordedTake.h"

#include "accuracy/MicMixer.h"

#include <gtest/gtest.h>

using namespace tamberlo;
using namespace tamberlo::test;
using namespace tamberlo::accuracy;

namespace
{
    constexpr double rate = 48000.0;

    /** "Kick In" as AUTO-FIT set it on the accuracy set's kick takes. */
    EngineRig kickInRig() { return preciseRig (rate, { -49.2f, 60.0f, 60.0f, 20.0f, 180.0f }); }
}

TEST (PreciseOnRecordedKick, aKicksBoomSwingingIntoItsNextLobeUnderSnareBleedIsNoFlam)
{
    // A kick on the previous stroke's tail, with a snare's bleed arriving 6 ms into it, as on the accuracy
    // set's kick-dynamics take. The boom's next lobe, 14 ms in, is detected again as a louder stroke; that
    // detection's start falls where the boom crosses zero, so the unfiltered signal and its click (the
    // snare's) rise there while the drum's own band falls. It is one stroke.
    const DrumKit kit (juce::File (DrumKit::defaultFolder), KitName::blackPearl, rate);
    RecordedTake take (kit, rate, 1.0);
    take.add (Drum::kick, 103, 0.1, MicMixer::closeLevelDb (103));
    take.add (Drum::kick, 67, 0.3995, MicMixer::closeLevelDb (67));
    take.add (Drum::snare, 110, 0.4055, -18.0f);

    auto rig = kickInRig();
    rig.run (take.signal);
    EXPECT_EQ (rig.listener.noteOnTimes().size(), 2u);
}

TEST (PreciseOnRecordedKick, anotherDrumsBleedJustBeforeAKickIsNotTakenForItsStartOnceItsAttackIsLearned)
{
    // Another drum's bleed 1.5 ms before a kick: no faint precursor next to the kick, and the change-point
    // search starts the kick on it. It brings nothing to the kick's 180 Hz band, though, and the kick's
    // learned attack fits only where the kick begins. A crash's bleed leaves the kick's click to rise there;
    // a snare's still rings over it, and the kick's energy rises as an onset instead. A snare's 2.1 ms
    // before rises in the band together with the kick, within its filter's delay, and rings over both: the
    // band stands an onset higher only a filter delay after the kick.
    struct Case
    {
        Drum bleed;
        float bleedDb;
        double leadSeconds;
    };
    const DrumKit kit (juce::File (DrumKit::defaultFolder), KitName::pacific, rate);
    const auto soundcheck = soundcheckOf (kit, Drum::kick, rate);
    for (const auto& c : { Case { Drum::crash, -30.0f, 0.0015 }, Case { Drum::snare, -26.0f, 0.0016 },
                               Case { Drum::snare, -26.0f, 0.0021 } })
    {
        SCOPED_TRACE (drumName (c.bleed));
        const double stroke = 0.5;
        RecordedTake take (kit, rate, 1.0);
        take.add (Drum::kick, 100, 0.2, MicMixer::closeLevelDb (100));
        take.add (c.bleed, 100, stroke - c.leadSeconds, c.bleedDb);
        take.add (Drum::kick, 100, stroke, MicMixer::closeLevelDb (100));

        const auto placed = placedAfterLearning (kickInRig(), soundcheck, take);
        ASSERT_EQ (placed.size(), 2u);
        EXPECT_NEAR ((double) placed[1], stroke * rate, 0.00025 * rate);
    }
}

TEST (PreciseOnRecordedKick, aRepeatWhoseBandBuildsInStepsUnderTheBoomIsPlacedOnItsStartOnceItsAttackIsLearned)
{
    // 16ths at 164 bpm ending on a softer or louder stroke. Under the previous strokes' boom a repeat's 180 Hz
    // band builds in steps and is detected some 16 ms into the stroke: beyond where the start search, once it
    // holds its context after the detection, may still place the note.
    struct Run
    {
        int velocity, lastVelocity, strokes;
    };
    const DrumKit kit (juce::File (DrumKit::defaultFolder), KitName::blackPearl, rate);
    const auto soundcheck = soundcheckOf (kit, Drum::kick, rate);
    const double first = 0.2, spacing = 0.0917;

    for (const auto run : { Run { 102, 90, 2 }, Run { 115, 100, 4 }, Run { 127, 115, 4 } })
    {
        RecordedTake take (kit, rate, 1.0);
        for (int k = 0; k < run.strokes; ++k)
        {
            const int velocity = k + 1 < run.strokes ? run.velocity : run.lastVelocity;
            take.add (Drum::kick, velocity, first + k * spacing, MicMixer::closeLevelDb (velocity));
        }

        // The first stroke, on the room noise alone, is no repeat.
        const auto placed = placedAfterLearning (kickInRig(), soundcheck, take);
        ASSERT_EQ (placed.size(), (size_t) run.strokes) << "run of v" << run.velocity;
        for (int k = 1; k < run.strokes; ++k)
            EXPECT_NEAR ((double) placed[(size_t) k], (first + k * spacing) * rate, 0.00025 * rate)
                << "stroke " << k << " of the run of v" << run.velocity;
    }
}

TEST (PreciseOnRecordedKick, aRepeatOnThePreviousStrokesBeatingBoomIsPlacedOnItsAttack)
{
    // 16ths at 158-173 bpm: a run of three strokes, then a fourth. The run's boom swells again in the 180 Hz
    // band 7-8 ms before the fourth stroke, more than its past foretold, and the band's change falls there;
    // the unfiltered signal, searched over all of the reach before that change, changes nowhere in it. The
    // note went 7-9 ms early. The stroke's click rises after the band's change.
    struct Run
    {
        KitName kit;
        double spacing;
        int velocity, lastVelocity;
    };
    for (const auto run : { Run { KitName::blackPearl, 0.0866, 98, 115 }, Run { KitName::pacific, 0.0950, 110, 98 },
                            Run { KitName::pacific, 0.0950, 110, 115 } })
    {
        const DrumKit kit (juce::File (DrumKit::defaultFolder), run.kit, rate);
        const double first = 0.2, stroke = first + 3 * run.spacing;
        RecordedTake take (kit, rate, 1.0);
        for (int k = 0; k < 3; ++k)
            take.add (Drum::kick, run.velocity - 5 * k, first + k * run.spacing, MicMixer::closeLevelDb (run.velocity - 5 * k));
        take.add (Drum::kick, run.lastVelocity, stroke, MicMixer::closeLevelDb (run.lastVelocity));

        const auto placed = placedAfterLearning (kickInRig(), soundcheckOf (kit, Drum::kick, rate), take);
        ASSERT_EQ (placed.size(), 4u) << kitFolderName (run.kit) << ", 16ths " << run.spacing << " s apart";
        EXPECT_NEAR ((double) placed[3], stroke * rate, 0.00025 * rate)
            << kitFolderName (run.kit) << ", 16ths " << run.spacing << " s apart, v" << run.velocity << " then v" << run.lastVelocity;
    }
}

TEST (PreciseOnRecordedKick, aKickLandingWithTheSidechainSnaresBleedStaysOnItsStart)
{
    // A snare's bleed reaches the kick's mic 0.3 ms before a kick. Taking the snare's bleed, as its mic on
    // the sidechain foretells it, out of the kick's band would leave the kick's slower body to be taken for
    // its start, 4 ms late; but over the few milliseconds fitted a kick's 20-180 Hz band holds too few
    // independent samples for that fit to mean anything, and the kick stays where it begins.
    const DrumKit kit (juce::File (DrumKit::defaultFolder), KitName::blackPearl, rate);
    const BleedPath snareIntoKickMic { -15.4f, 128, 4195.0f }, kickIntoSnareMic { -12.8f, 141, 5000.0f };
    const MicPair bleed (kit, rate, sidechainDrumAlone (Drum::snare), 3.2, Drum::kick, Drum::snare, snareIntoKickMic,
                         kickIntoSnareMic);

    const double stroke = 0.8;
    const MicPair take (kit, rate, { { Drum::kick, 0.2, 100 }, { Drum::snare, stroke - 0.003, 105 }, { Drum::kick, stroke, 60 } },
                        1.4, Drum::kick, Drum::snare, snareIntoKickMic, kickIntoSnareMic);

    // "Kick In" as AUTO-FIT set it on the accuracy set's kick-dynamics take, at a lower sensitivity.
    const auto placed = placedWithSidechain (preciseRig (rate, { -49.2f, 40.0f, 60.0f, 20.0f, 180.0f }),
                                             soundcheckOf (kit, Drum::kick, rate), bleed, take);
    ASSERT_EQ (placed.size(), 2u);
    EXPECT_NEAR ((double) placed[1], stroke * rate, 0.00025 * rate);
}
