#pragma once

#include "tests/engine/EngineHarness.h"

#include "accuracy/DrumKit.h"
#include "accuracy/MicMixer.h"
#include "accuracy/Prng.h"
#include "engine/Conversions.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tamberlo::test
{

/** A close mic's recording of one real recorded kit's strokes (Debian's hydrogen-drumkits, which
    scripts/setup.sh installs) over room noise of about -65 dBFS. */
struct RecordedTake
{
    RecordedTake (const accuracy::DrumKit& drumKit, double sampleRate, double seconds)
        : kit (drumKit), rate (sampleRate), signal ((size_t) (seconds * sampleRate), 0.0f)
    {
        accuracy::Prng random (5);
        for (auto& x : signal)
            x = 0.0006f * (float) random.between (-1.0, 1.0);
    }

    /** One stroke of `drum` at `velocity`, `seconds` in, its peak at `levelDb`. */
    void add (accuracy::Drum drum, int velocity, double seconds, float levelDb)
    {
        const auto& shot = kit.strokeFor (drum, velocity);
        const float gain = dbToGain (levelDb) / shot.peak;
        const auto at = (size_t) (seconds * rate);
        for (size_t i = 0; i < shot.samples.size() && at + i < signal.size(); ++i)
            signal[at + i] += gain * shot.samples[i];
    }

    const accuracy::DrumKit& kit;
    double rate;
    Signal signal;
};

/** The detection settings AUTO-FIT gave one of the accuracy set's takes. */
struct FittedDetection
{
    float threshold, sensitivity, retrigger, hpf, lpf, dynAmount = 0.0f;
};

/** An engine at `rate` in Precise with those settings. */
inline EngineRig preciseRig (double rate, const FittedDetection& fit)
{
    EngineRig rig (rate);
    auto& s = rig.engine.settings;
    s.detectMode = DetectMode::precise;
    s.threshold = fit.threshold;
    s.sensitivity = fit.sensitivity;
    s.retrigger = fit.retrigger;
    s.hpf = fit.hpf;
    s.lpf = fit.lpf;
    s.dynAmount = fit.dynAmount;
    rig.engine.reset();
    return rig;
}

/** Four strokes of `drum` from v127 down, 0.6 s apart, each at its close mic's level: what LEARN HIT takes
    before the take. */
inline RecordedTake soundcheckOf (const accuracy::DrumKit& kit, accuracy::Drum drum, double rate)
{
    RecordedTake soundcheck (kit, rate, 3.0);
    for (int i = 0; i < 4; ++i)
        soundcheck.add (drum, 127 - 10 * i, 0.2 + 0.6 * i, accuracy::MicMixer::closeLevelDb (127 - 10 * i));
    return soundcheck;
}

/** Where the take's notes place their strokes, in the take's samples, once the rig has learned the
    soundcheck's hits (LEARN HIT). */
inline std::vector<int64_t> placedAfterLearning (EngineRig rig, const RecordedTake& soundcheck, const RecordedTake& take)
{
    rig.engine.learnMode = LearnMode::target;
    rig.run (soundcheck.signal);
    rig.engine.learnMode = LearnMode::off;
    rig.listener.midi.clear();
    rig.run (take.signal);

    auto placed = rig.listener.noteOnTimes();
    for (auto& time : placed)
        time -= (int64_t) soundcheck.signal.size() + rig.engine.delaySamples;
    return placed;
}

/** Two close mics of a take built with the accuracy set's mixer over room noise: the drum's own, which hears
    the sidechain's drum as bleed, and the sidechain's drum's, which may hear the drum. */
struct MicPair
{
    Signal main, sidechain;

    MicPair (const accuracy::DrumKit& kit, double rate, const std::vector<accuracy::Stroke>& strokes, double seconds,
             accuracy::Drum drum, accuracy::Drum sidechainDrum, const accuracy::BleedPath& intoMain,
             const std::optional<accuracy::BleedPath>& intoSidechain = std::nullopt)
    {
        const auto length = (int64_t) (seconds * rate);
        accuracy::MicMixer drumMic (kit, rate, length), sidechainMic (kit, rate, length);
        accuracy::Prng random (7);
        drumMic.addClose (strokes, drum, 0.0f, random, -65.0f);
        drumMic.addBleed (strokes, sidechainDrum, intoMain, random);
        drumMic.addRoomNoise (-65.0f, random);
        sidechainMic.addClose (strokes, sidechainDrum, 0.0f, random, -65.0f);
        if (intoSidechain)
            sidechainMic.addBleed (strokes, drum, *intoSidechain, random);
        sidechainMic.addRoomNoise (-65.0f, random);
        main = drumMic.getSamples();
        sidechain = sidechainMic.getSamples();
    }
};

/** Six strokes of the sidechain's drum alone, from v120 down, 0.5 s apart: the bleed LEARN HIT takes with the
    sidechain connected. */
inline std::vector<accuracy::Stroke> sidechainDrumAlone (accuracy::Drum sidechainDrum)
{
    std::vector<accuracy::Stroke> strokes;
    for (int i = 0; i < 6; ++i)
        strokes.push_back ({ sidechainDrum, 0.2 + 0.5 * i, 120 - 8 * i });
    return strokes;
}

/** Where the take's notes place their strokes, in the take's samples, once the rig has learned the drum from
    the soundcheck and the sidechain drum's bleed from `bleed`, with the sound match and the sidechain on. */
inline std::vector<int64_t> placedWithSidechain (EngineRig rig, const RecordedTake& soundcheck, const MicPair& bleed,
                                                 const MicPair& take)
{
    learnThenMatchWithSidechain (rig, soundcheck.signal, bleed.main, &bleed.sidechain);
    rig.listener.midi.clear();
    const auto takeStart = rig.engine.getSampleCounter();
    rig.run (take.main, 512, &take.sidechain);

    auto placed = rig.listener.noteOnTimes();
    for (auto& time : placed)
        time -= takeStart + rig.engine.delaySamples;
    return placed;
}

} // namespace tamberlo::test
