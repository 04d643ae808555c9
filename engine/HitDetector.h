#pragma once

#include "Conversions.h"
#include "EngineSettings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace tamberlo
{

/** Which test found a hit: the rise over the slow level (the only one in Classic), or in Precise a
    stroke that rose again from what the previous one fell back to, or one clearly louder than the
    stroke it follows inside the retrigger time. */
enum class Onset : uint8_t
{
    rise,
    repeat,
    flam
};

/** A detected hit waiting for its analysis frame to fill. */
struct PendingHit
{
    int64_t detectTime = 0;
    int64_t readyTime = 0;
    float peak = 0.0f;           // largest |detection sample| since detection
    float sidechainPeak = 0.0f;  // largest sidechain envelope since detection
    bool active = false;
    float riseRatio = 1.0f;      // largest ratio of the fast level to the slow one since detection
    Onset onset = Onset::rise;
    bool located = false;        // a repeat whose start was found before its frame was complete
    bool lookedBack = false;     // a repeat whose learned attack was looked for at its detection
    bool lookBeyondReach = false; // Precise: a plain stroke still to be looked for before its start's reach
    int64_t start = 0;           // that start
    int64_t frameTime = 0;       // where the analysis frame is taken, as a detection time
    float fellTo = 0.0f;         // Precise repeat: the level the previous stroke had fallen back to
    float fellFrom = 0.0f;       // and where its ringing stood before it last fell by half an onset
};

/** Finds onsets in the detection-filtered signal: a fast level above the (static or dynamic) threshold
    that has risen far enough over a slow level, at most once per arming and never closer than the
    minimum spacing or the retrigger time; then tracks each detected hit's peak until it is ready. */
class HitDetector
{
public:
    static constexpr int numSlots = 16;
    static constexpr int64_t longAgo = -1000000000;
    static constexpr int64_t never = std::numeric_limits<int64_t>::min() / 2;

    /** Per-block values derived from the settings. */
    struct Timing
    {
        float fastReleaseCoefficient = 0.0f, slowAttackCoefficient = 0.0f, slowReleaseCoefficient = 0.0f;
        float onsetDb = 10.5f;
        float onsetRatio = 3.35f;          // onsetDb as a ratio of levels
        bool precise = false;
        int64_t holdSamples = 0;           // how long the held level keeps a peak before it releases
        float halfOnsetRatio = 1.83f;     // half of onsetDb as a ratio of levels
        int64_t settleSamples = 0;         // how long a stroke's peak must stand before a flam can beat it
        int64_t flamSpacing = 0;           // a flam's strokes lie further apart than one stroke's own attack
        float thresholdDb = -30.0f;
        bool dynamicEnabled = false;
        double dynamicReleaseSamples = 1.0;
        int64_t retriggerSamples = 0, minimumSpacing = 0, analysisWait = 0;
        // Precise: a repeat is ready to be looked at this long after its detection, before its frame is
        // complete (negative: it waits for its frame like every other hit).
        int64_t locateWait = -1;
        // Precise: a plain stroke is looked for before its start's reach this long after its detection
        // (negative: never).
        int64_t lookBackWait = -1;

        // Linear levels safely below the static threshold and 3 dB below it (0 when unusable). The
        // effective threshold never undercuts the static one, so below these the outcome of the
        // detection step is known without taking logarithms.
        float quietBelow = 0.0f, rearmBelow = 0.0f, rearmAbove = 1.0e30f;
        // Ratios of fast to slow envelope safely below a rise of onsetDb and above half of it.
        float riseBelowOnset = 0.0f, riseAboveHalfOnset = 1.0e30f;
    };

    static Timing timingFor (const EngineSettings& settings, double sampleRate, int64_t analysisWait) noexcept;

    /** Precise: the levels that move on every sample. The caller keeps them in a local over a block, where
        they stay in registers; as members they would go through memory on every sample, since a store to
        an output buffer might alias them. */
    struct HeldLevels
    {
        float held = 0.0f, recent = 0.0f;
        float beforeClimb = 0.0f;                              // the recent level where the held level's last climb began
        int64_t holdUntil = never;                             // it holds its peak up to here
    };

    void reset() noexcept;

    /** Fast envelope: instant attack, 10 ms release; slow envelope: 5 ms attack, 50 ms release. */
    void followLevel (float magnitude, const Timing& timing) noexcept
    {
        fastEnvelope = follow (fastEnvelope, magnitude, timing.fastReleaseCoefficient);
        slowEnvelope += (magnitude - slowEnvelope)
                        * (magnitude > slowEnvelope ? timing.slowAttackCoefficient : timing.slowReleaseCoefficient);
    }

    /** Precise, after followLevel() (detectPrecise() calls it): the held and the recent level. */
    void followHeld (HeldLevels& levels, float magnitude, int64_t t, const Timing& timing) noexcept
    {
        // The fast level with each peak held over a low drum's half cycle, so that a ringing drum's
        // level does not dip between its cycles and then seem to rise again. Between its rises the
        // held level never grows, so a falling stroke's lowest level is where the held level stood
        // just before it rose again, or where it stands now.
        if (magnitude >= levels.held) [[unlikely]]  // laid out off the usual path, as is every rare case here
        {
            if (strokeDecaying)
            {
                valley = std::min (valley, levels.held);
                updateBounds (timing);
                // The ringing's fall in steps of half an onset: where it stood before the last step.
                if (levels.held * timing.halfOnsetRatio <= stepPeak)
                {
                    beforeLastStep = stepPeak;
                    stepPeak = levels.held;
                }
            }
            // The recent level where a climb of the held level starts: over a stroke's 1-2 ms climb the
            // recent level below follows it by a dB or more.
            if (levels.holdUntil != t - 1 + timing.holdSamples)
                levels.beforeClimb = levels.recent;
            levels.held = magnitude;
            levels.holdUntil = t + timing.holdSamples;
            drumPeak = std::max (drumPeak, magnitude);
            stepPeak = std::max (stepPeak, magnitude);
        }
        else if (t > levels.holdUntil)
            levels.held += (magnitude - levels.held) * timing.fastReleaseCoefficient;

        // Where the held level stood over the last few milliseconds: a stroke jumps far above it,
        // a slow swell (two modes of a drum beating) does not.
        levels.recent += (levels.held - levels.recent) * timing.slowAttackCoefficient;
    }

    void followSidechain (float magnitude, const Timing& timing) noexcept
    {
        sidechainEnvelope = follow (sidechainEnvelope, magnitude, timing.fastReleaseCoefficient);
    }

    /** The static threshold, or after a triggered hit the dynamic one falling 60 dB per dynRelease. */
    float effectiveThreshold (int64_t t, const Timing& timing) const noexcept
    {
        if (! timing.dynamicEnabled || dynamicStartDb < -150.0f)
            return timing.thresholdDb;

        const auto fallen = (float) ((double) (t - dynamicStartTime) / timing.dynamicReleaseSamples);
        return std::max (dynamicStartDb - 60.0f * fallen, timing.thresholdDb);
    }

    /** Arming and the onset test at sample t; a detection takes the first free slot (or is lost when all
        are busy, still disarming and counting for the spacing). Returns true on a detection. */
    bool detect (int64_t t, float thresholdDb, const Timing& timing) noexcept
    {
        return risesFarEnough (t, thresholdDb, timing) && open (t, timing, Onset::rise);
    }

    /** detect() without opening a pending hit: true when the rise test passes, disarming it. */
    bool risesFarEnough (int64_t t, float thresholdDb, const Timing& timing) noexcept
    {
        if (! outcomeNeedsLevels (t, timing))
            return false;

        const float level = levelToDb (fastEnvelope);
        const float rise = level - levelToDb (slowEnvelope);

        if (! armed)
        {
            if (thresholdDb - 3.0f > level || 0.5f * timing.onsetDb > rise)
                armed = true;
            else
                return false;
        }

        if (! (level > thresholdDb && rise >= timing.onsetDb && t - lastDetectTime >= timing.minimumSpacing
               && t - lastTriggerTime >= timing.retriggerSamples))
            return false;

        armed = false;
        return true;
    }

    /** Precise: the rise test of detect(), then two more. A stroke that rises by half of onsetDb over
        what the level fell back to since the last detection, and by as much within a few milliseconds, is
        a repeat, even while the slow level still holds the previous hit's tail; inside the retrigger time,
        a stroke clearly louder than the one it follows is the main stroke of a flam. The held level keeps
        a ringing drum from passing the first (its level does not dip between cycles), the quick rise
        keeps out two modes of a drum beating (they swell slowly), and ringing never grows louder than
        its own stroke. Half the onset suffices because a repeat must also bring what the ringing did not
        foretell when it is decided; a kick's second stroke under the first one's boom often rises in two
        steps, neither of them a whole onset.
        A stroke that comes back to a level like the drum's last hit may also show its quick rise over the
        recent level as it stood before its climb: under a loud boom a kick's second stroke climbs in 1-2 ms,
        over which the recent level follows it by a dB or more. A drum's ringing does not come back that close
        to its stroke after falling back by half an onset, and bleed is judged against the last hit of the
        drum, not against the last detection.
        The rise test re-arms at once after a repeat or a flam, which often fire low on the stroke's climb
        (under half an onset over the slow level); until the peak of the stroke detected last has settled,
        a rise is that stroke still climbing and opens no second hit. */
    bool detectPrecise (HeldLevels& levels, float magnitude, int64_t t, float thresholdDb, const Timing& timing) noexcept
    {
        if (risesFarEnough (t, thresholdDb, timing) && ! stillClimbing (t, timing) && open (t, timing, Onset::rise))
        {
            followHeld (levels, magnitude, t, timing);
            startStroke (t, levels.held, timing);
            return true;
        }
        const float previousHeld = levels.held;
        followHeld (levels, magnitude, t, timing);
        // Most samples leave the stroke as it is and pass neither test below: the fast level is under
        // both tests' bounds (see updateBounds()) and under the held level before this sample, which
        // it must beat for a repeat measured from there (halfOnsetRatio exceeds 1) and for a new peak
        // (the held level never ends a sample above the peak), and the stroke is not starting to fall.
        if (fastEnvelope < alertLevel && fastEnvelope < previousHeld && ! (levels.held < fallingBound)) [[likely]]
            return false;
        // Between strokes, on room noise or bleed, the fast level often stands half an onset over the valley it
        // fell to, yet only a stroke jumps half an onset over the recent level (or, near the drum's last hit,
        // over where its climb began): without that it is no repeat, and under the flam's floor no flam.
        if (fastEnvelope < previousHeld && ! (levels.held < fallingBound) && fastEnvelope < flamFloor
            && fastEnvelope < levels.recent * timing.halfOnsetRatio
            && (fastEnvelope < levels.beforeClimb * timing.halfOnsetRatio || fastEnvelope < drumPeak * similarLevelRatio))
            return false;

        // The stroke as it stood after the previous sample; most samples are below both of its tests'
        // levels, and only the rest look at the timing.
        const float lowest = std::min (valley, previousHeld);
        if (fastEnvelope >= flamFloor || (strokeDecaying && fastEnvelope >= lowest * timing.halfOnsetRatio))
        {
            const float settled = settledPeakBefore (t, timing);
            if (settled > 0.0f && t - lastDetectTime >= timing.minimumSpacing)
            {
                // The level tests are cheap and rarely pass; the threshold's logarithm only follows them.
                Onset onset = Onset::rise;
                if (t - lastTriggerTime >= timing.retriggerSamples)
                {
                    if (strokeDecaying && fastEnvelope >= lowest * timing.halfOnsetRatio
                        && (fastEnvelope >= levels.recent * timing.halfOnsetRatio
                            || (fastEnvelope >= levels.beforeClimb * timing.halfOnsetRatio
                                && fastEnvelope >= drumPeak * similarLevelRatio)))
                        onset = Onset::repeat;
                }
                else if (t - lastDetectTime >= timing.flamSpacing && fastEnvelope >= settled * flamRatio)
                    onset = Onset::flam;

                if (onset != Onset::rise && levelToDb (fastEnvelope) > thresholdDb && open (t, timing, onset, lowest, beforeLastStep))
                {
                    startStroke (t, levels.held, timing);
                    return true;
                }
            }
        }
        trackStroke (t, levels.held, timing);
        return false;
    }

    /** Precise, before a block: the bounds follow the block's sensitivity. */
    void beginPreciseBlock (const Timing& timing) noexcept
    {
        updateBounds (timing);
    }

    /** A block run in Classic: the Precise levels and stroke stand still, as if the block had not been. */
    void skipPrecise (int64_t numSamples) noexcept
    {
        heldLevels.holdUntil += numSamples;
        peakTime += numSamples;
    }

    void trackPeaks (float magnitude) noexcept
    {
        if (numActive == 0)
            return;

        for (auto& hit : pending)
        {
            if (hit.active)
            {
                hit.peak = std::max (hit.peak, magnitude);
                hit.sidechainPeak = std::max (hit.sidechainPeak, sidechainEnvelope);
                if (fastEnvelope > hit.riseRatio * slowEnvelope)
                    hit.riseRatio = fastEnvelope / std::max (slowEnvelope, 1.0e-9f);
            }
        }
    }

    /** The earliest-detected hit whose frame is complete at the end of sample t, or null. */
    PendingHit* nextReady (int64_t t) noexcept
    {
        if (numActive == 0)
            return nullptr;

        PendingHit* earliest = nullptr;
        for (auto& hit : pending)
            if (hit.active && t + 1 >= hit.readyTime && (earliest == nullptr || hit.detectTime < earliest->detectTime))
                earliest = &hit;
        return earliest;
    }

    void release (PendingHit& hit) noexcept
    {
        hit.active = false;
        --numActive;
    }

    int getNumActive() const noexcept { return numActive; }

    /** A detected hit became a trigger: the retrigger time counts from it, and a dynamic threshold
        (dynAmount above 0) starts from its level. */
    void noteTrigger (int64_t detectTime, float levelDb, float dynAmount) noexcept
    {
        lastTriggerTime = detectTime;
        drumPeak = dbToGain (levelDb);
        if (dynAmount > 0.0f)
        {
            dynamicStartDb = levelDb - (30.0f - dynAmount * 27.0f / 100.0f);
            dynamicStartTime = detectTime;
        }
    }

    float fastEnvelope = 0.0f, slowEnvelope = 0.0f, sidechainEnvelope = 0.0f;
    HeldLevels heldLevels;  // Precise only; see HeldLevels
    bool armed = true;
    int64_t lastDetectTime = longAgo, lastTriggerTime = longAgo;
    float dynamicStartDb = -200.0f;  // below -150: no dynamic threshold yet
    int64_t dynamicStartTime = 0;

private:
    // A flam's main stroke must be 2 dB louder than the stroke it follows.
    static constexpr float flamRatio = 1.2589254f;
    // The current stroke is falling back once its held level is 1 dB under its peak.
    static constexpr float fallingRatio = 0.8912509f;
    // A stroke within 6 dB (half the level) of the drum's last hit comes back to a similar level.
    static constexpr float similarLevelRatio = 0.5f;
    static constexpr float noHitYet = std::numeric_limits<float>::infinity();

    /** Opens a pending hit in the first free slot (lost when all are busy, still disarming and counting
        for the spacing). */
    bool open (int64_t t, const Timing& timing, Onset onset, float fellTo = 0.0f, float fellFrom = 0.0f) noexcept
    {
        for (auto& hit : pending)
        {
            if (! hit.active)
            {
                const bool locatedFirst = onset == Onset::repeat && timing.locateWait >= 0;
                const bool lookBack = onset != Onset::repeat && timing.lookBackWait >= 0;
                const auto wait = locatedFirst ? timing.locateWait : lookBack ? timing.lookBackWait : timing.analysisWait;
                hit = { t, t + wait, 0.0f, 0.0f, true, 1.0f, onset, false, false, lookBack, 0, t, fellTo, fellFrom };
                ++numActive;
                break;
            }
        }

        lastDetectTime = t;
        armed = false;
        return true;
    }

    /** The peak of the stroke since the last detection, that peak once it has held for a while (what a
        flam's main stroke must beat), and once the stroke falls back, the lowest level since. Only what
        changes with a new peak is kept; the rest follows from the held level (see followHeld()). */
    void startStroke (int64_t t, float heldLevel, const Timing& timing) noexcept
    {
        strokePeak = valley = stepPeak = beforeLastStep = heldLevel;
        settledPeak = 0.0f;
        strokeDecaying = false;
        newPeak (t);
        updateBounds (timing);
    }

    void trackStroke (int64_t t, float heldLevel, const Timing& timing) noexcept
    {
        if (heldLevel > strokePeak)  // only ever just after the held level rose
        {
            settledPeak = settledPeakBefore (t, timing);
            strokePeak = heldLevel;
            newPeak (t);
            updateBounds (timing);
        }

        if (! strokeDecaying && heldLevel < fallingLevel)
        {
            strokeDecaying = true;
            valley = heldLevel;
            updateBounds (timing);
        }
    }

    /** The bounds of detectPrecise()'s quick test. Under alertLevel the fast level passes neither the flam
        test nor, measured from the valley, the repeat test (a factor commutes with min); the stroke starts
        falling back once the held level is under fallingBound, and never again while it falls. */
    void updateBounds (const Timing& timing) noexcept
    {
        alertLevel = strokeDecaying ? std::min (flamFloor, valley * timing.halfOnsetRatio) : flamFloor;
        fallingBound = strokeDecaying ? -std::numeric_limits<float>::infinity() : fallingLevel;
    }

    void newPeak (int64_t t) noexcept
    {
        peakTime = t;
        fallingLevel = strokePeak * fallingRatio;
        // A flam must beat the settled peak, which is the older or the new one.
        flamFloor = (settledPeak > 0.0f ? std::min (settledPeak, strokePeak) : strokePeak) * flamRatio;
    }

    /** Precise: no peak of the stroke detected last has stood settleSamples yet (see detectPrecise()). */
    bool stillClimbing (int64_t t, const Timing& timing) const noexcept
    {
        return lastDetectTime != longAgo && ! (settledPeakBefore (t, timing) > 0.0f);
    }

    /** The settled peak after sample t - 1: the stroke's peak once it has stood settleSamples. */
    float settledPeakBefore (int64_t t, const Timing& timing) const noexcept
    {
        return t - 1 - peakTime >= timing.settleSamples ? strokePeak : settledPeak;
    }

    /** Settles the cases whose outcome the linear levels already decide, far enough from every boundary
        that the rounding of the decibel values cannot matter; false means "no detection", with armed
        updated. Only the rest pays for the two logarithms. It pays: tamberlo_engine_bench's CPU time per
        10 s of stereo is 7.5 ms with it and 12.6 ms without (default settings), 17.3 ms and 25.5 ms with
        everything on (medians of three runs of 3 repetitions, Release, g++ 12). */
    bool outcomeNeedsLevels (int64_t t, const Timing& timing) noexcept
    {
        if (fastEnvelope < timing.quietBelow && (armed || fastEnvelope < timing.rearmBelow))
        {
            armed = true;  // far below the threshold: re-armed, nothing detected
            return false;
        }

        const bool slowAboveFloor = slowEnvelope > 2.0e-6f;  // levelToDb is exact logarithm there

        if (armed)
        {
            if (t - lastDetectTime < timing.minimumSpacing || t - lastTriggerTime < timing.retriggerSamples)
                return false;
            return ! (slowAboveFloor && fastEnvelope < slowEnvelope * timing.riseBelowOnset);
        }

        // Disarmed, clearly above the re-arming level and clearly still risen: stays disarmed. The
        // dynamic threshold moves every sample, so while it is active the levels decide.
        const bool staticThreshold = ! timing.dynamicEnabled || dynamicStartDb < -150.0f;
        return ! (staticThreshold && slowAboveFloor && fastEnvelope > timing.rearmAbove
                  && fastEnvelope > slowEnvelope * timing.riseAboveHalfOnset);
    }

    static float follow (float envelope, float magnitude, float releaseCoefficient) noexcept
    {
        return magnitude > envelope ? magnitude : envelope + (magnitude - envelope) * releaseCoefficient;
    }

    std::array<PendingHit, numSlots> pending {};
    int numActive = 0;

    // Precise only. The times count Precise samples: skipPrecise() moves them past Classic blocks.
    float strokePeak = 0.0f;
    float settledPeak = 0.0f;         // the last peak that had settled before the current one was reached
    float valley = 0.0f;              // with the held level, the lowest level since the stroke began to fall
    int64_t peakTime = -1;            // when the current peak was reached, or the stroke detected
    bool strokeDecaying = false;
    float fallingLevel = 0.0f;        // the held level under which the stroke is falling back
    float flamFloor = 0.0f;           // a flam's main stroke must reach at least this
    float alertLevel = 0.0f, fallingBound = 0.0f;  // see updateBounds()
    float drumPeak = noHitYet;        // the last triggered hit's peak, raised by every peak of the held level since
    // The stroke's ringing falling in steps of half an onset: the highest level since the last step, and where
    // it stood before that step.
    float stepPeak = 0.0f, beforeLastStep = 0.0f;
};

} // namespace tamberlo
