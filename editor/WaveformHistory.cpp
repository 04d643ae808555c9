/*
 * Keeps the waveform's display frames in a fixed ring addressed by frame index, plus a bounded
 * queue of hits, and turns stored frames into per-column summaries for painting. addFrame writes
 * each frame to its index's slot and records the last index. findFrame checks that a slot still
 * holds the index asked for, so overwritten slots read as missing. getColumns gathers the frames
 * between column edges through findFrame.
 */
#include "WaveformHistory.h"

#include <algorithm>
#include <cmath>

namespace tamberlo
{

namespace
{
    // historySize is 32768, a power of two, so masking a non-negative index gives its slot in the
    // ring.
    constexpr int64_t historyMask = WaveformHistory::historySize - 1;
}

WaveformHistory::WaveformHistory() : frames ((size_t) historySize) {}

void WaveformHistory::addFrame (const DisplayFrame& frame)
{
    // Any index but the next one counts, including a repeat or a jump back.
    if (frame.frameIndex != lastFrameIndex + 1)
        ++discontinuities;

    if (frame.frameIndex < lastFrameIndex)
    {
        std::fill (frames.begin(), frames.end(), DisplayFrame {});
        hits.clear();
    }

    frames[(size_t) (frame.frameIndex & historyMask)] = frame;
    lastFrameIndex = frame.frameIndex;
}

void WaveformHistory::addHit (const HitEvent& event)
{
    hits.push_back (event);
    ++hitsAdded;
    while (hits.size() > maxHits)
        hits.pop_front();
}

const DisplayFrame* WaveformHistory::findFrame (int64_t frameIndex) const noexcept
{
    const auto& slot = frames[(size_t) (frameIndex & historyMask)];
    return slot.frameIndex == frameIndex ? &slot : nullptr;
}

void WaveformHistory::dropHitsBefore (double time)
{
    while (! hits.empty() && (double) hits.front().time < time)
        hits.pop_front();
}

void WaveformHistory::getColumns (int64_t first, double samplesPerColumn, int samplesPerFrame,
                                  std::vector<Column>& columns) const
{
    // A column's frames run from the first that starts at or after its left edge; both neighbours compute
    // a shared edge the same way, so every frame lands in exactly one column whichever range is asked for.
    const auto firstFrameOf = [&] (int64_t column)
    {
        // For example, column 3 with 100 samples per column and 64 per frame gives ceil(300 / 64)
        // = 5.
        return (int64_t) std::ceil ((double) column * samplesPerColumn / samplesPerFrame);
    };
    // Older indices may have been overwritten in the ring; for example, a last index of 40000
    // gives 7233.
    const auto oldestStored = std::max (lastFrameIndex - (int64_t) historySize + 1, (int64_t) 0);

    auto n = firstFrameOf (first);
    for (size_t i = 0; i < columns.size(); ++i)
    {
        auto& column = columns[i];
        column = {};
        // Capped at the newest frame, so columns past it stay empty.
        const auto end = std::min (firstFrameOf (first + (int64_t) i + 1), lastFrameIndex + 1);

        for (n = std::max (n, oldestStored); n < end; ++n)
        {
            const auto* frame = findFrame (n);
            if (frame == nullptr)
                continue;

            column.input = std::max (column.input, frame->inputPeak);
            column.detection = std::max (column.detection, frame->detectionPeak);
            column.output = std::max (column.output, frame->outputPeak);
            column.threshold = frame->thresholdDb; // the newest frame of the column wins
            column.gate = column.hasData ? std::min (column.gate, frame->gateGainMean) : frame->gateGainMean;
            column.gainReduction = std::max (column.gainReduction, frame->gainReductionPeakDb);
            column.hasData = true;
        }
        // Keeps n moving forward when no frame was scanned, so the next column starts at this
        // one's end.
        n = std::max (n, end);
    }
}

} // namespace tamberlo
