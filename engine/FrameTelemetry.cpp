/*
 * Folds per-sample peaks, gate gain and gain reduction into display frames. Input-side levels go
 * into a 256-entry ring and are read back frameDelay frames later, so they line up with the
 * delayed output. prepare() must run before endFrame(), which indexes the history.
 */
#include "FrameTelemetry.h"

namespace tamberlo
{

void FrameTelemetry::prepare (int newSamplesPerFrame, int newFrameDelay)
{
    samplesPerFrame = newSamplesPerFrame;
    frameDelay = newFrameDelay;
    // With 64 samples per frame the mask is 63, so endsFrame() is true at t = 63, 127, and so on.
    frameMask = samplesPerFrame - 1; // a power of two at every rate
    history.assign (historySize, InputLevels {});
    reset();
}

void FrameTelemetry::reset() noexcept
{
    std::fill (history.begin(), history.end(), InputLevels {});
    inputPeakAccumulator = detectionPeakAccumulator = outputPeakAccumulator = 0.0f;
    gateSum = gainReductionPeak = 0.0f;
}

DisplayFrame FrameTelemetry::endFrame (int64_t t, float thresholdDb) noexcept
{
    const int64_t index = t / samplesPerFrame;
    history[(size_t) (index % historySize)] = { inputPeakAccumulator, detectionPeakAccumulator, thresholdDb };
    inputPeakAccumulator = detectionPeakAccumulator = 0.0f;

    DisplayFrame frame;
    frame.frameIndex = index;
    // During the first frameDelay frames no delayed entry exists yet, so the input fields read
    // zero.
    if (index - frameDelay >= 0)
    {
        const auto& delayed = history[(size_t) ((index - frameDelay) % historySize)];
        frame.inputPeak = delayed.inputPeak;
        frame.detectionPeak = delayed.detectionPeak;
        frame.thresholdDb = delayed.thresholdDb;
    }
    else
    {
        frame.inputPeak = frame.detectionPeak = frame.thresholdDb = 0.0f;
    }
    frame.outputPeak = outputPeakAccumulator;
    frame.gateGainMean = gateSum / (float) samplesPerFrame;
    frame.gainReductionPeakDb = gainReductionPeak;

    outputPeakAccumulator = gateSum = gainReductionPeak = 0.0f;
    return frame;
}

} // namespace tamberlo
