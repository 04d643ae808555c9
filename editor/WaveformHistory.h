#pragma once

#include "engine/Telemetry.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace tamberlo
{

/** What the waveform shows, apart from how it is painted: the ring of display frames addressed by their
    index, the recent hits, and what a column of the time axis shows. No component: message thread only. */
class WaveformHistory
{
public:
    static constexpr int historySize = 32768; // > 30 s of frames at any rate, well over the 10 s span
    static constexpr size_t maxHits = 600;

    WaveformHistory();

    /** Stores a frame by its index; a lower index than the last one means the engine restarted, and
        clears every frame and hit first. */
    void addFrame (const DisplayFrame& frame);
    void addHit (const HitEvent& event);

    /** The stored frame for an index, or nullptr when its slot holds no frame of that index. */
    const DisplayFrame* findFrame (int64_t frameIndex) const noexcept;
    int64_t getLastFrameIndex() const noexcept { return lastFrameIndex; }
    const std::deque<HitEvent>& getHits() const noexcept { return hits; }

    /** Forgets the hits before a time (samples of the output timeline), oldest first. */
    void dropHitsBefore (double time);

    /** Counts the times the frames stopped following on one by one (a restart, a frame dropped by a
        full queue, a frame sent again): a picture of older frames no longer matches the history. */
    uint64_t getDiscontinuities() const noexcept { return discontinuities; }

    /** Counts every hit ever added, so a painter can tell which of getHits() it has not drawn yet. */
    uint64_t getHitsAdded() const noexcept { return hitsAdded; }

    /** What one column of the time axis shows: the frames that start in [c, c + 1) x samplesPerColumn.
        Columns are fixed in time, so a column keeps its value while the picture scrolls. */
    struct Column
    {
        float input = 0.0f, output = 0.0f, detection = 0.0f, threshold = -100.0f, gate = 1.0f, gainReduction = 0.0f;
        bool hasData = false;
    };

    /** Fills columns with the columns first, first + 1, ... (as many as it holds). */
    void getColumns (int64_t first, double samplesPerColumn, int samplesPerFrame, std::vector<Column>& columns) const;

private:
    std::vector<DisplayFrame> frames;
    int64_t lastFrameIndex = -1;
    std::deque<HitEvent> hits;
    uint64_t discontinuities = 0, hitsAdded = 0;
};

} // namespace tamberlo
