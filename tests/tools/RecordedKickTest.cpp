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
    EngineRig kickInRig()
    {
        EngineRig rig (rate);
        auto& s = rig.engine.settings;
        s.detectMode = DetectMode::precise;
        s.threshold = -49.2f;
        s.sensitivity = 60.0f;
        s.retrigger = 60.0f;
        s.lpf = 180.0f;
        rig.engine.reset();
        return rig;
    }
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
    // a snare's still rings over it, and the kick's energy rises as an onset instead.
    struct Case
    {
        Drum bleed;
        float bleedDb;
        double leadSeconds;
    };
    for (const auto& c : { Case { Drum::crash, -30.0f, 0.0015 }, Case { Drum::snare, -26.0f, 0.0016 } })
    {
        SCOPED_TRACE (drumName (c.bleed));
        const DrumKit kit (juce::File (DrumKit::defaultFolder), KitName::pacific, rate);
        RecordedTake soundcheck (kit, rate, 3.0);
        for (int i = 0; i < 4; ++i)
            soundcheck.add (Drum::kick, 127 - 10 * i, 0.2 + 0.6 * i, MicMixer::closeLevelDb (127 - 10 * i));
        const double stroke = 0.5;
        RecordedTake take (kit, rate, 1.0);
        take.add (Drum::kick, 100, 0.2, MicMixer::closeLevelDb (100));
        take.add (c.bleed, 100, stroke - c.leadSeconds, c.bleedDb);
        take.add (Drum::kick, 100, stroke, MicMixer::closeLevelDb (100));

        auto rig = kickInRig();
        rig.engine.learnMode = LearnMode::target;
        rig.run (soundcheck.signal);
        rig.engine.learnMode = LearnMode::off;
        rig.listener.midi.clear();
        rig.run (take.signal);

        const auto notes = rig.listener.noteOnTimes();
        ASSERT_EQ (notes.size(), 2u);
        const auto placed = notes[1] - (int64_t) soundcheck.signal.size() - rig.engine.delaySamples;
        EXPECT_NEAR ((double) placed, stroke * rate, 0.00025 * rate);
    }
}
