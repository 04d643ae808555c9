#include "HitDetector.h"
#include "SampleCount.h"

namespace tamberlo
{

HitDetector::Timing HitDetector::timingFor (const EngineSettings& s, double sampleRate, int64_t analysisWait) noexcept
{
    Timing timing;
    timing.fastReleaseCoefficient = onePoleCoefficient (0.010, sampleRate);
    timing.slowAttackCoefficient = onePoleCoefficient (0.005, sampleRate);
    timing.slowReleaseCoefficient = onePoleCoefficient (0.050, sampleRate);
    timing.onsetDb = onsetDbForSensitivity (s.sensitivity);
    timing.onsetRatio = dbToGain (timing.onsetDb);
    timing.halfOnsetRatio = dbToGain (0.5f * timing.onsetDb);
    timing.precise = s.detectMode == DetectMode::precise;
    timing.holdSamples = toSampleCount (0.015 * sampleRate);
    timing.settleSamples = toSampleCount (0.003 * sampleRate);
    timing.flamSpacing = toSampleCount (0.008 * sampleRate);
    timing.thresholdDb = s.threshold;
    timing.dynamicEnabled = s.dynAmount > 0.0f;
    timing.dynamicReleaseSamples = std::max ((double) s.dynRelease * 0.001 * sampleRate, 1.0);
    timing.retriggerSamples = toSampleCount ((double) s.retrigger * 0.001 * sampleRate);
    timing.minimumSpacing = toSampleCount (0.002 * sampleRate);
    timing.analysisWait = analysisWait;

    // The bounds keep 0.0009 dB (a factor 1.0001) from each boundary, far more than the rounding of
    // levelToDb; near its -120 dB floor linear and logarithmic comparisons part ways, so the bounds
    // are only used well above it.
    constexpr float below = 0.9999f, above = 1.0001f;
    if (s.threshold > -100.0f && s.threshold < 100.0f)
    {
        timing.quietBelow = dbToGain (s.threshold) * below;
        timing.rearmBelow = dbToGain (s.threshold - 3.0f) * below;
        timing.rearmAbove = dbToGain (s.threshold - 3.0f) * above;
    }
    timing.riseBelowOnset = dbToGain (timing.onsetDb) * below;
    timing.riseAboveHalfOnset = dbToGain (0.5f * timing.onsetDb) * above;
    return timing;
}

void HitDetector::reset() noexcept
{
    fastEnvelope = slowEnvelope = sidechainEnvelope = 0.0f;
    armed = true;
    lastDetectTime = lastTriggerTime = longAgo;
    dynamicStartDb = -200.0f;
    dynamicStartTime = 0;
    heldLevels = {};
    drumPeak = noHitYet;
    strokePeak = settledPeak = valley = fallingLevel = flamFloor = alertLevel = fallingBound = stepPeak = beforeLastStep = 0.0f;
    peakTime = -1;  // the first sample after a reset counts as one since the (empty) peak
    strokeDecaying = false;
    for (auto& hit : pending)
        hit.active = false;
    numActive = 0;
}

} // namespace tamberlo
