// Precise detection on a real recorded snare, whose attack a synthetic one does not imitate closely enough.
#include "RecordedTake.h"

#include "accuracy/MicMixer.h"

#include <gtest/gtest.h>

using namespace tamberlo;
using namespace tamberlo::test;
using namespace tamberlo::accuracy;

TEST (PreciseOnRecordedSnare, aFlamWhoseMainStrokeBuildsOverItsFirstMillisecondIsTwoNotesAndTeachesOneHit)
{
    // This snare's louder layers open with a slow push of the head, which the band's high-pass takes away,
    // and the stick clicks a fraction of a millisecond in. After a soft grace note 15.6 ms before, still
    // swelling, nothing rises 3 dB at the main stroke's first sample yet.
    constexpr double rate = 48000.0;
    const DrumKit kit (juce::File (DrumKit::defaultFolder), KitName::millo, rate);
    RecordedTake take (kit, rate, 0.6);
    take.add (Drum::snare, 30, 0.1, MicMixer::closeLevelDb (30));
    take.add (Drum::snare, 94, 0.1156, MicMixer::closeLevelDb (94));

    const auto snareTop = [] (EngineRig& rig)  // as AUTO-FIT set it on the accuracy set's flam take
    {
        auto& s = rig.engine.settings;
        s.detectMode = DetectMode::precise;
        s.threshold = -43.9f;
        s.sensitivity = 60.0f;
        s.retrigger = 40.0f;
        s.hpf = 150.0f;
        s.lpf = 9000.0f;
        s.dynAmount = 30.0f;
        rig.engine.reset();
    };
    EngineRig rig (rate);
    snareTop (rig);
    rig.run (take.signal);
    EXPECT_EQ (rig.listener.noteOnTimes().size(), 2u);

    // A soundcheck plays single strokes: a flam in it teaches its grace note only.
    EngineRig learner (rate);
    snareTop (learner);
    learner.engine.learnMode = LearnMode::target;
    learner.run (take.signal);
    EXPECT_EQ (learner.engine.targetHits.count, 1);
}
