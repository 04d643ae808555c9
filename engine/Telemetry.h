#pragma once

#include <array>
#include <cstdint>

namespace tamberlo
{

/** What the engine decided about a hit; the values travel to the editor and never change. */
enum class HitOutcome : uint8_t
{
    triggered = 0,
    learnedTarget = 1,
    learnedBleed = 2,
    rejectedMatch = 3,
    rejectedSidechain = 4,
    rejectedRetrigger = 5,
    testNote = 6
};

/** The display text of an outcome; a value outside the enum has none. */
const char* hitOutcomeText (HitOutcome outcome) noexcept;

/** Level summary of one display frame (samplesPerFrame samples) of the delayed output timeline. */
struct DisplayFrame
{
    int64_t frameIndex = 0;
    float inputPeak = 0.0f;
    float detectionPeak = 0.0f;
    float thresholdDb = -100.0f;
    float outputPeak = 0.0f;
    float gateGainMean = 1.0f;
    float gainReductionPeakDb = 0.0f;
};

constexpr int numBands = 24;

/** One decision about a hit (or a test note), positioned in the output timeline. */
struct HitEvent
{
    int64_t time = 0;
    float levelDb = -100.0f;
    int32_t velocity = 0;
    float targetMatch = -1.0f;
    float bleedMatch = -1.0f;
    HitOutcome outcome = HitOutcome::triggered;
    std::array<float, numBands> features {};
};

} // namespace tamberlo
