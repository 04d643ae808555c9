#pragma once

#include "AttackTemplate.h"
#include "Fingerprint.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tamberlo
{

/** A learned hit's sidechain level when no sidechain was heard. */
inline constexpr float unheardSidechainDb = -1000.0f;

/** One learned hit as it was played: its level, how sharply it rose and its spectral shape. */
struct LearnedHit
{
    float levelDb = -120.0f;
    float riseDb = 0.0f;   // the largest rise of the fast level over the slow one while it was pending
    Fingerprint features {};
    // The sidechain's level at the hit: with bleed, how loud the sidechain's drum bleeds into this mic.
    float sidechainDb = unheardSidechainDb;
};

/** The most recent hits learned for one sound, kept with their levels: what the drum sounds like at each
    dynamic, and what the automatic fit reads. A fixed ring; the oldest hit gives way to a new one. The
    loudest hit's attack waveform is kept alongside, and cleared with them. */
struct LearnedHits
{
    static constexpr int32_t capacity = 64;

    std::array<LearnedHit, capacity> hits {};
    int32_t count = 0;  // how many entries hold a hit
    int32_t next = 0;   // where the next hit goes
    AttackTemplate attack;  // the loudest hit's attack, for placing strokes whose start hides under a boom

    void add (const LearnedHit& hit) noexcept
    {
        hits[(size_t) next] = hit;
        next = (next + 1) % capacity;
        count = count < capacity ? count + 1 : capacity;
    }

    void clear() noexcept { *this = LearnedHits {}; }

    /** The entries in the order they were learned. */
    template <typename Visit>
    void forEach (Visit&& visit) const
    {
        const int32_t first = count < capacity ? 0 : next;
        for (int32_t i = 0; i < count; ++i)
            visit (hits[(size_t) ((first + i) % capacity)]);
    }
};

/** The learned hits' mean level and band values, and per band the least-squares line of the band values
    against the level; fitted once, read for any level. */
struct LevelModel
{
    int32_t count = 0;  // how many hits it was fitted to
    double meanLevel = 0.0, lowest = 0.0, highest = 0.0;
    std::array<double, numBands> mean {}, slope {};
};

LevelModel levelModel (const LearnedHits& learned) noexcept;

/** How far beyond the learned levels a learned sound's change with level is read. */
inline constexpr float learnedLevelReachDb = 12.0f;

/** Whether levelDb lies within that reach of the levels the model was fitted to (false with no hits). */
bool withinLearnedReach (const LevelModel& model, float levelDb) noexcept;

/** The learned sound's shape as expected at a level: per band, the least-squares line of the learned
    band values against their levels, read at levelDb. Drums darken as they are played softer, so a soft
    stroke is compared with what the drum sounds like softly, not with its loud hits. The slope is shrunk
    towards flat when the learned levels hardly differ, and the line is read no further than 12 dB beyond
    the learned levels; with no hits it is flat (all zeros). */
Fingerprint shapeAtLevel (const LearnedHits& learned, float levelDb) noexcept;
Fingerprint shapeAtLevel (const LevelModel& model, float levelDb) noexcept;

/** The similarity of a fingerprint to the closest of the learned hits; -1 with none. */
float closestSimilarity (const LearnedHits& learned, const Fingerprint& features) noexcept;

/** Per band, how the learned sound's band values change per dB of level (the slopes of shapeAtLevel). */
Fingerprint levelSlopes (const LearnedHits& learned) noexcept;
Fingerprint levelSlopes (const LevelModel& model) noexcept;

/** A learned hit's shape as it would sound at levelDb: moved along `slopes` by the level difference, at
    most 12 dB. */
Fingerprint shapeMovedToLevel (const LearnedHit& hit, float levelDb, const Fingerprint& slopes) noexcept;

/** As closestSimilarity, with each learned hit first moved to levelDb along `slopes` (at most 12 dB): a
    soft hit of a learned sound is compared with how that sound would be expected to sound softly. */
float closestSimilarityAtLevel (const LearnedHits& learned, const Fingerprint& features, float levelDb,
                                const Fingerprint& slopes) noexcept;

} // namespace tamberlo
