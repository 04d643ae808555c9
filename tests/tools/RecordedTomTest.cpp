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

TEST (PreciseOnRecordedTom, aTomUnderTheSidechainKicksBleedIsPlacedOnItsStartOnceThatBleedIsTakenOut)
{
    // A kick's bleed 6-9 ms before a soft tom swells in the tom's band and brings transients of its own a few
    // milliseconds in, where the note went, 3-5 ms early. The kick's close mic, on the sidechain, foretells
    // that bleed sample by sample; what is left once it is taken out rises where the tom begins.
    const DrumKit kit (juce::File (DrumKit::defaultFolder), KitName::pacific, rate);
    const BleedPath kickIntoTomMic { -14.0f, 87, 5000.0f };
    const MicPair bleed (kit, rate, sidechainDrumAlone (Drum::kick), 3.2, Drum::floorTom, Drum::kick, kickIntoTomMic);
    const auto soundcheck = soundcheckOf (kit, Drum::floorTom, rate);

    struct Case
    {
        double bleedLead;  // how long before the tom its mic hears the kick
        int kickVelocity;
    };
    for (const auto c : { Case { 0.0058, 112 }, Case { 0.0065, 120 }, Case { 0.0076, 112 }, Case { 0.0085, 100 } })
    {
        SCOPED_TRACE (c.bleedLead);
        const double tomStroke = 0.8, kickStroke = tomStroke - c.bleedLead - kickIntoTomMic.delaySamples / rate;
        const MicPair take (kit, rate, { { Drum::floorTom, 0.2, 100 }, { Drum::kick, kickStroke, c.kickVelocity },
                                         { Drum::floorTom, tomStroke, 81 } },
                            1.4, Drum::floorTom, Drum::kick, kickIntoTomMic);

        // "Floor Tom" as AUTO-FIT set it on the accuracy set's Pacific floor-tom take.
        const auto placed = placedWithSidechain (preciseRig (rate, { -45.9f, 60.0f, 70.0f, 45.0f, 900.0f, 40.0f }),
                                                 soundcheck, bleed, take);
        ASSERT_EQ (placed.size(), 2u);
        EXPECT_NEAR ((double) placed[1], tomStroke * rate, 0.0015 * rate);
    }
}
