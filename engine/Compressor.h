#pragma once

#include "Conversions.h"

namespace tamberlo
{

/** Feed-forward peak compressor with a soft knee; one gain for all channels. */
class Compressor
{
public:
    struct Settings
    {
        bool enabled = false;
        float thresholdDb = -18.0f;
        float slope = 0.75f;          // 1 − 1/ratio
        float knee = 6.0f;            // dB, never negative
        float attackCoefficient = 1.0f;
        float releaseCoefficient = 1.0f;
        float makeupGain = 1.0f;
        float belowKnee = 0.0f;       // linear peak safely under the knee: no reduction, no logarithm needed
    };

    /** Per-block values from the settings in dB, n:1 and milliseconds. */
    static Settings settingsFor (bool enabled, float thresholdDb, float ratio, float attackMs, float releaseMs,
                                 float kneeDb, float makeupDb, double sampleRate) noexcept;

    /** The settled gain reduction in dB for a level overDb above the threshold. */
    static float staticReduction (float overDb, float slope, float knee) noexcept
    {
        if (-knee >= 2.0f * overDb)
            return 0.0f;
        if (knee > 0.0f && knee >= 2.0f * std::abs (overDb))
            return slope * (overDb + knee * 0.5f) * (overDb + knee * 0.5f) / (2.0f * knee);
        return slope * overDb;
    }

    void reset() noexcept { gainReductionDb = 0.0f; }

    /** Follows the peak level of one sample and returns the gain to apply (make-up included). */
    float process (float peak, const Settings& s) noexcept
    {
        if (! s.enabled)
        {
            gainReductionDb = 0.0f;
            return 1.0f;
        }

        const float target = peak < s.belowKnee ? 0.0f : staticReduction (levelToDb (peak) - s.thresholdDb, s.slope, s.knee);
        gainReductionDb += (target - gainReductionDb)
                           * (target > gainReductionDb ? s.attackCoefficient : s.releaseCoefficient);
        return dbToGain (-gainReductionDb) * s.makeupGain;
    }

    float getGainReductionDb() const noexcept { return gainReductionDb; }

private:
    float gainReductionDb = 0.0f;
};

} // namespace tamberlo
