#include "EngineHarness.h"

#include "engine/DetectionInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

using namespace tamberlo;
using namespace tamberlo::test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int kickSpacing = 36000, firstKick = 18000, numKicks = 4;
    constexpr int length = firstKick + numKicks * kickSpacing;
    constexpr int betweenKicks = firstKick + kickSpacing + kickSpacing / 2;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    /** A stretch of bad samples written over one channel. A huge finite value is still a (very loud)
        click, and a click in the main input is a hit of its own. */
    struct BadSamples
    {
        std::string name;
        float value;
        int at, count;
        bool isClick;
    };

    const BadSamples badSamples[] {
        { "NaN", nan, betweenKicks, 1, false },
        { "+Inf", inf, betweenKicks, 1, false },
        { "-Inf", -inf, betweenKicks, 1, false },
        { "1e20", 1.0e20f, betweenKicks, 1, true },
        { "-1e20", -1.0e20f, betweenKicks, 1, true },
        { "100 NaNs", nan, betweenKicks, 100, false },
        { "NaN first", nan, 0, 1, false },
    };

    enum class Input { main, sidechain };

    /** Stereo kicks of rising strength with hi-hat bleed between them, the hi-hat also on the sidechain;
        band-limited detection, gate, compressor and sidechain rejection all on. Returns the output. */
    std::vector<Signal> runKicks (EngineRig& rig, bool learning, Input input, const BadSamples* bad)
    {
        std::vector<Signal> main (2, silence (length));
        Signal sidechain = silence (length);
        for (int k = 0; k < numKicks; ++k)
        {
            const int at = firstKick + k * kickSpacing;
            addKick (main[0], at, rate, 0.2f + 0.1f * (float) k);
            addKick (main[1], at, rate, 0.15f + 0.08f * (float) k);
            addNoiseBurst (main[1], at + kickSpacing / 4, rate, 0.4f, 0.02);
            addNoiseBurst (sidechain, at + kickSpacing / 4, rate, 0.5f, 0.02);
        }
        if (bad != nullptr)
            std::fill_n ((input == Input::main ? main[0] : sidechain).begin() + bad->at, bad->count, bad->value);

        auto& s = rig.engine.settings;
        s.hpf = 40.0f;
        s.lpf = 8000.0f;
        s.gateEnable = s.compEnable = s.scEnable = true;
        rig.engine.learnMode = learning ? LearnMode::target : LearnMode::off;
        rig.engine.reset();
        return rig.run (main, 512, &sidechain);
    }

    struct Decision
    {
        int64_t time;
        int velocity, outcome;
        bool operator== (const Decision& other) const
        {
            return time == other.time && velocity == other.velocity && outcome == other.outcome;
        }
    };

    std::ostream& operator<< (std::ostream& out, const Decision& d)
    {
        return out << "{ time " << d.time << ", velocity " << d.velocity << ", outcome " << d.outcome << " }";
    }

    std::vector<Decision> decisions (const RecordingListener& listener, int64_t leaveOut = -1)
    {
        std::vector<Decision> result;
        for (const auto& e : listener.events)
            if (e.time != leaveOut)
                result.push_back ({ e.time, e.velocity, (int) e.outcome });
        return result;
    }

    bool allFinite (std::initializer_list<float> values)
    {
        return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
    }

    template <typename Floats>
    bool allFinite (const Floats& values)
    {
        return std::all_of (std::begin (values), std::end (values), [] (float v) { return std::isfinite (v); });
    }
}

// One bad sample (or a run of them) in the main input or the sidechain: the engine treats it as silence
// (or, when huge but finite, as a loud click) and every kick decides exactly as without it.
TEST (BadSamples, countAsSilenceOrAClickAndEveryKickStillDecidesAsWithoutThem)
{
    for (const bool learning : { false, true })
    {
        EngineRig clean (rate, 2);
        runKicks (clean, learning, Input::main, nullptr);
        const auto expected = decisions (clean.listener);
        ASSERT_EQ (expected.size(), 2u * numKicks) << "the fixture should decide on every kick and every hi-hat";

        for (const auto input : { Input::main, Input::sidechain })
            for (const auto& bad : badSamples)
            {
                SCOPED_TRACE (bad.name + (input == Input::main ? " in the main input" : " in the sidechain")
                              + (learning ? ", learning" : ""));
                EngineRig rig (rate, 2);
                const auto output = runKicks (rig, learning, input, &bad);
                const auto& heard = rig.listener;
                const auto& engine = rig.engine;

                const bool clickHit = bad.isClick && input == Input::main;
                EXPECT_EQ (decisions (heard, clickHit ? bad.at + engine.delaySamples : -1), expected);

                for (const auto& channel : output)
                    EXPECT_TRUE (allFinite (channel));
                if (input == Input::main && ! std::isfinite (bad.value))
                {
                    for (int j = 0; j < bad.count; ++j)
                        EXPECT_EQ (output[0][(size_t) (bad.at + j + engine.delaySamples)], 0.0f) << "bad sample " << j;
                }

                for (const auto& e : heard.events)
                    EXPECT_TRUE (allFinite ({ e.levelDb, e.targetMatch, e.bleedMatch }) && allFinite (e.features))
                        << "event at " << e.time;
                for (const auto& f : heard.frames)
                    EXPECT_TRUE (allFinite ({ f.inputPeak, f.detectionPeak, f.thresholdDb, f.outputPeak,
                                              f.gateGainMean, f.gainReductionPeakDb }))
                        << "frame " << f.frameIndex;

                EXPECT_TRUE (allFinite (engine.targetProfile.sum) && allFinite ({ engine.learnedMin, engine.learnedMax }));
                const auto& d = engine.getDetector();
                EXPECT_TRUE (allFinite ({ d.fastEnvelope, d.slowEnvelope, d.sidechainEnvelope }));
            }
    }
}

// The limit works only on what the detector hears: up to +60 dBFS a hit keeps its true level, above it
// the level is held there; the output plays every finite sample as it came in.
TEST (BadSamples, aHugeFiniteSampleIsLimitedForDetectionButPlaysUnchanged)
{
    struct Case { float click, levelDb; };
    for (const auto c : { Case { 999.0f, levelToDb (999.0f) }, Case { 1.0e20f, levelToDb (detectionLimit) },
                          Case { -3.0e38f, levelToDb (detectionLimit) } })
    {
        SCOPED_TRACE (c.click);
        EngineRig rig;
        auto signal = silence (4000);
        addClick (signal, 1000, c.click);

        const auto output = rig.run (signal);

        ASSERT_EQ (rig.listener.events.size(), 1u);
        EXPECT_EQ (rig.listener.events[0].levelDb, c.levelDb);
        EXPECT_EQ (rig.listener.events[0].velocity, 127);
        EXPECT_EQ (output[0][(size_t) (1000 + rig.engine.delaySamples)], c.click);
    }
}
