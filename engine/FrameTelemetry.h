#pragma once

#include "Telemetry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tamberlo
{

/** Collects the per-sample levels into DisplayFrames. The input-side fields are measured before the
    look-ahead delay, so they are held back frameDelay frames to line up with the output they describe. */
class FrameTelemetry
{
public:
    static constexpr int historySize = 256;

    void prepare (int samplesPerFrame, int frameDelay);
    void reset() noexcept;

    void addSample (float inputPeak, float detectionLevel, float outputPeak, float gateGain, float gainReductionDb) noexcept
    {
        inputPeakAccumulator = std::max (inputPeakAccumulator, inputPeak);
        detectionPeakAccumulator = std::max (detectionPeakAccumulator, detectionLevel);
        outputPeakAccumulator = std::max (outputPeakAccumulator, outputPeak);
        gateSum += gateGain;
        gainReductionPeak = std::max (gainReductionPeak, gainReductionDb);
    }

    bool endsFrame (int64_t t) const noexcept { return ((t + 1) & frameMask) == 0; }

    /** Closes the frame whose last sample is t and returns it. */
    DisplayFrame endFrame (int64_t t, float thresholdDb) noexcept;

private:
    struct InputLevels
    {
        float inputPeak = 0.0f, detectionPeak = 0.0f, thresholdDb = -100.0f;
    };

    std::vector<InputLevels> history;
    int samplesPerFrame = 64, frameDelay = 12;
    int64_t frameMask = 63;

    float inputPeakAccumulator = 0.0f, detectionPeakAccumulator = 0.0f, outputPeakAccumulator = 0.0f;
    float gateSum = 0.0f, gainReductionPeak = 0.0f;
};

} // namespace tamberlo
