// Precise detection on a real recorded floor tom, whose attack a synthetic one does not imitate closely enough.
#include "RecordedTake.h"

#include "accuracy/MicMixer.h"

#include <gtest/gtest.h>

using namespace tamberlo;
using namespace tamberlo::test;
using namespace tamberlo::accuracy;

namespace
{
    constexpr double rate = 48000.0;

    /** "Floor Tom" as AUTO-FIT set it on the accuracy set's floor-tom take. */
    EngineRig floorTomRig()
    {
        EngineRig rig (rate);
        auto& s = rig.engine.settings;
        s.detectMode = DetectMode::precise;
        s.threshold = -48.5f;
        s.sensitivity = 60.0f;
        s.retrigger = 70.0f;
        s.hpf = 45.0f;
        s.lpf = 900.0f;
        rig.engine.reset();
        return rig;
    }
}

TEST (PreciseOnRecordedTom, aCrashsBleedThatFiresTheDetectionJustBeforeATomIsNotItsStartOnceItsAttackIsLearned)
{
    // A crash's bleed 3.5 ms before a tom rises as an onset in the tom's band and fires the detection; the
    // hit is decided before the tom's learned attack lies in the ring whole, and the crash's hiss hides the
    // tom's click. The crash does not fit the tom's learned attack; the tom's first milliseconds do.
    const DrumKit kit (juce::File (DrumKit::defaultFolder), KitName::millo, rate);
    RecordedTake soundcheck (kit, rate, 3.0);
    for (int i = 0; i < 4; ++i)
        soundcheck.add (Drum::floorTom, 127 - 10 * i, 0.2 + 0.6 * i, MicMixer::closeLevelDb (127 - 10 * i));

    const double stroke = 0.5;
    RecordedTake take (kit, rate, 1.0);
    take.add (Drum::floorTom, 100, 0.1, MicMixer::closeLevelDb (100));
    take.add (Drum::crash, 110, stroke - 0.0035, -20.0f);
    take.add (Drum::floorTom, 120, stroke, MicMixer::closeLevelDb (120));

    auto rig = floorTomRig();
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
