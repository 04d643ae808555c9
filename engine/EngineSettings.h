#pragma once

#include <cstdint>

namespace tamberlo
{

/** How hits are found and placed: "Classic" at the detection point, "Precise" on the hit's own first sample. */
enum class DetectMode : int32_t
{
    classic = 0,
    precise = 1
};

/** What the main output carries: the gated and compressed input, the detection filter's signal, or silence. */
enum class OutputMode : int32_t
{
    processed = 0,
    listenDetection = 1,
    midiOnly = 2
};

/** One block's worth of parameter values, copied whole into the engine before every block.
    The field order is fixed (outputGain stands before mix); the processor fills fields by name. */
struct EngineSettings
{
    float threshold = -30.0f;
    float sensitivity = 50.0f;
    float retrigger = 40.0f;
    float dynAmount = 0.0f;
    float dynRelease = 200.0f;
    float hpf = 20.0f;
    float lpf = 20000.0f;
    bool matchEnable = false;
    float matchAmount = 50.0f;
    bool scEnable = false;
    float scMargin = 0.0f;
    float inLow = -40.0f;
    float inHigh = -6.0f;
    int32_t velMin = 1;
    int32_t velMax = 127;
    float velCurve = 0.0f;
    int32_t note = 36;
    int32_t channel = 10;
    float noteLength = 50.0f;
    float midiOffset = 0.0f;
    bool gateEnable = true;
    float gateAttack = 0.5f;
    float gateHold = 80.0f;
    float gateRelease = 120.0f;
    float gateRange = -80.0f;
    bool compEnable = false;
    float compThreshold = -18.0f;
    float compRatio = 4.0f;
    float compAttack = 5.0f;
    float compRelease = 100.0f;
    float compKnee = 6.0f;
    float compMakeup = 0.0f;
    OutputMode outputMode = OutputMode::processed;
    float outputGain = 0.0f;
    float mix = 100.0f;
    DetectMode detectMode = DetectMode::classic;
};

} // namespace tamberlo
