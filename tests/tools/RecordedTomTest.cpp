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
    EngineRig floorTomRig() { return preciseRig (rate, { -48.5f, 60.0f, 70.0f, 45.0f, 900.0f }); }
}

TEST (PreciseOnRecordedTom, aCrashsBleedThatFiresTheDetectionJustBeforeATomIsNotItsStartOnceItsAttackIsLearned)
{
    // A crash's bleed 3.5 ms before a tom rises as an onset in the tom's band and fires the detection; the
    // hit is decided before the tom's learned attack lies in the ring whole, and the crash's hiss hides the
    // tom's click. The crash does not fit the tom's learned attack; the tom's first milliseconds do.
    const DrumKit kit (juce::File (DrumKit::defaultFolder), KitName::millo, rate);
    const auto soundcheck = soundcheckOf (kit, Drum::floorTom, rate);

    const double stroke = 0.5;
    RecordedTake take (kit, rate, 1.0);
    take.add (Drum::floorTom, 100, 0.1, MicMixer::closeLevelDb (100));
    take.add (Drum::crash, 110, stroke - 0.0035, -20.0f);
    take.add (Drum::floorTom, 120, stroke, MicMixer::closeLevelDb (120));

    const auto placed = placedAfterLearning (floorTomRig(), soundcheck, take);
    ASSERT_EQ (placed.size(), 2u);
    EXPECT_NEAR ((double) placed[1], stroke * rate, 0.00025 * rate);
}
