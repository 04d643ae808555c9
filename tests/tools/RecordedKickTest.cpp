// Precise detection on a real recorded kick (Debian's hydrogen-drumkits, which scripts/setup.sh installs),
// whose boom a synthetic one does not imitate closely enough.
#include "tests/engine/EngineHarness.h"

#include "accuracy/DrumKit.h"
#include "accuracy/MicMixer.h"
#include "accuracy/Prng.h"
#include "engine/Conversions.h"

#include <gtest/gtest.h>

using namespace tamberlo;
using namespace tamberlo::test;
using namespace tamberlo::accuracy;

TEST (PreciseOnRecordedKick, aKicksBoomSwingingIntoItsNextLobeUnderSnareBleedIsNoFlam)
{
    // A kick on the previous stroke's tail, with a snare's bleed arriving 6 ms into it, as on the accuracy
    // set's kick-dynamics take. The boom's next lobe, 14 ms in, is detected again as a louder stroke; that
    // detection's start falls where the boom crosses zero, so the unfiltered signal and its click (the
    // snare's) rise there while the drum's own band falls. It is one stroke.
    constexpr double rate = 48000.0;
    const DrumKit kit (juce::File (DrumKit::defaultFolder), KitName::blackPearl, rate);
    Signal signal ((size_t) rate, 0.0f);
    Prng random (5);
    for (auto& x : signal)
        x = 0.0006f * (float) random.between (-1.0, 1.0);  // room noise, about -65 dBFS
    const auto add = [&] (Drum drum, int velocity, double seconds, float levelDb)
    {
        const auto& shot = kit.strokeFor (drum, velocity);
        const float gain = dbToGain (levelDb) / shot.peak;
        const auto at = (size_t) (seconds * rate);
        for (size_t i = 0; i < shot.samples.size() && at + i < signal.size(); ++i)
            signal[at + i] += gain * shot.samples[i];
    };
    add (Drum::kick, 103, 0.1, MicMixer::closeLevelDb (103));
    add (Drum::kick, 67, 0.3995, MicMixer::closeLevelDb (67));
    add (Drum::snare, 110, 0.4055, -18.0f);

    EngineRig rig (rate);
    auto& s = rig.engine.settings;  // what AUTO-FIT set on that take
    s.detectMode = DetectMode::precise;
    s.threshold = -49.2f;
    s.sensitivity = 60.0f;
    s.retrigger = 60.0f;
    s.lpf = 180.0f;
    rig.engine.reset();
    rig.run (signal);
    EXPECT_EQ (rig.listener.noteOnTimes().size(), 2u);
}
