#include "Compressor.h"

#include <algorithm>

namespace tamberlo
{

Compressor::Settings Compressor::settingsFor (bool enabled, float thresholdDb, float ratio, float attackMs,
                                              float releaseMs, float kneeDb, float makeupDb, double sampleRate) noexcept
{
    Settings s;
    s.enabled = enabled;
    s.thresholdDb = thresholdDb;
    s.slope = 1.0f - 1.0f / std::max (ratio, 1.0f);  // a ratio below 1 would expand: treat it as 1:1
    s.knee = std::max (kneeDb, 0.0f);
    s.attackCoefficient = onePoleCoefficient ((double) attackMs * 0.001, sampleRate);
    s.releaseCoefficient = onePoleCoefficient ((double) releaseMs * 0.001, sampleRate);
    s.makeupGain = dbToGain (makeupDb);

    // 0.9999 (0.0009 dB) covers the rounding of levelToDb; near its -120 dB floor the shortcut is not used.
    const float kneeStartDb = thresholdDb - s.knee * 0.5f;
    if (kneeStartDb > -100.0f && kneeStartDb < 100.0f)
        s.belowKnee = dbToGain (kneeStartDb) * 0.9999f;
    return s;
}

} // namespace tamberlo
