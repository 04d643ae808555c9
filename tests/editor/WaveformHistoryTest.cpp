/*
 * These tests cover the display history. It keeps frames in a ring, slotted by frame index modulo
 * historySize, and clears itself when an index goes backwards. It keeps the newest 600 hits while
 * counting every hit added. It counts a discontinuity for any frame that does not follow the last
 * one by exactly one. It also folds frames into screen columns by each frame's start sample. The
 * helpers build hits and columns the way the display asks for them, with 64 samples per frame.
 */
#include "editor/WaveformHistory.h"
#include "support/DisplayStream.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tamberlo;
using test::frameAt;

namespace
{
    // Only the time is set; every other field keeps its default.
    HitEvent hitAt (int64_t time)
    {
        HitEvent e;
        e.time = time;
        return e;
    }

    // Frame n starts at sample n × 64, so the test arithmetic below turns frame indices into
    // column edges by multiplying by 64.
    std::vector<WaveformHistory::Column> columnsOf (const WaveformHistory& history, int64_t first, size_t count,
                                                    double samplesPerColumn)
    {
        std::vector<WaveformHistory::Column> columns (count);
        history.getColumns (first, samplesPerColumn, 64, columns);
        return columns;
    }
}

TEST (WaveformHistory, framesAreStoredByIndexModuloTheRingSize)
{
    WaveformHistory history;
    history.addFrame (frameAt (5));
    EXPECT_NE (history.findFrame (5), nullptr);
    EXPECT_EQ (history.findFrame (6), nullptr) << "a slot never written holds no frame";

    // Index 5 + historySize lands in the same slot as index 5, so it replaces that frame.
    history.addFrame (frameAt (5 + WaveformHistory::historySize, 0.25f));
    EXPECT_EQ (history.findFrame (5), nullptr) << "overwritten by the frame one ring later";
    ASSERT_NE (history.findFrame (5 + WaveformHistory::historySize), nullptr);
    EXPECT_EQ (history.findFrame (5 + WaveformHistory::historySize)->inputPeak, 0.25f);
    // The last index follows the newest frame written, even when it shares a slot with an older
    // one.
    EXPECT_EQ (history.getLastFrameIndex(), 5 + WaveformHistory::historySize);
}

TEST (WaveformHistory, aBackwardsFrameIndexClearsFramesAndHitsBeforeStoring)
{
    WaveformHistory history;
    for (int64_t n = 100; n <= 110; ++n)
        history.addFrame (frameAt (n));
    // Time 6400 is the start of frame 100 at 64 samples per frame.
    history.addHit (hitAt (100 * 64));

    history.addFrame (frameAt (110)); // the same index again is no restart
    EXPECT_EQ (history.getHits().size(), 1u);

    // Index 3 is below the last index, 110, so frames 100–110 and the hit are cleared before frame
    // 3 is stored.
    history.addFrame (frameAt (3));
    EXPECT_EQ (history.findFrame (105), nullptr);
    EXPECT_TRUE (history.getHits().empty());
    EXPECT_NE (history.findFrame (3), nullptr);
    EXPECT_EQ (history.getLastFrameIndex(), 3);
}

TEST (WaveformHistory, keepsTheNewest600HitsAndCountsAllOfThem)
{
    WaveformHistory history;
    // 605 hits is five over the cap, so the oldest five (times 0–4) are dropped while getHitsAdded
    // still counts all 605.
    for (int i = 0; i < 605; ++i)
        history.addHit (hitAt (i));

    ASSERT_EQ (history.getHits().size(), 600u);
    EXPECT_EQ (history.getHits().front().time, 5);
    EXPECT_EQ (history.getHits().back().time, 604);
    EXPECT_EQ (history.getHitsAdded(), 605u);

    // Hits with times below 300 are removed and the one at exactly 300 stays.
    history.dropHitsBefore (300.0);
    EXPECT_EQ (history.getHits().front().time, 300);
}

TEST (WaveformHistory, onlyFramesThatFollowOnOneByOneKeepTheHistoryContinuous)
{
    struct Case { const char* what; int64_t next; bool breaks; };
    const Case cases[] = {
        { "the next frame", 11, false },
        { "a frame dropped by a full queue", 12, true },
        { "the same frame again", 10, true },
        { "an engine restart", 0, true },
    };

    // Each case starts from a fresh history holding frames 0–10, so only index 11 follows on.
    // Index 10 again counts as a break here, although the clearing test above treats a repeated
    // index as no restart.
    for (auto c : cases)
    {
        WaveformHistory history;
        for (int64_t n = 0; n <= 10; ++n)
            history.addFrame (frameAt (n));
        const auto before = history.getDiscontinuities();

        history.addFrame (frameAt (c.next));
        EXPECT_EQ (history.getDiscontinuities() != before, c.breaks) << c.what;
    }
}

TEST (WaveformHistory, eachFrameLandsInOneColumnWhicheverColumnsAreAskedFor)
{
    WaveformHistory history;
    for (int64_t n = 0; n < 400; ++n)
        history.addFrame (frameAt (n, (float) (n % 37) / 37.0f));

    // 2.7 frames a column: the column edges fall between frames, differently for every column.
    const auto samplesPerColumn = 2.7 * 64.0;
    // These 150 columns, taken from column 0, are the reference every partial request must match
    // slice for slice.
    const auto whole = columnsOf (history, 0, 150, samplesPerColumn);

    // Matching at these offsets shows that a frame's column depends only on its start sample, not
    // on the first column requested.
    for (int64_t first : { 1, 17, 60, 133 })
    {
        const auto part = columnsOf (history, first, 10, samplesPerColumn);
        for (size_t i = 0; i < part.size(); ++i)
        {
            const auto& expected = whole[(size_t) first + i];
            EXPECT_EQ (part[i].input, expected.input) << "column " << first + (int64_t) i;
            EXPECT_EQ (part[i].hasData, expected.hasData) << "column " << first + (int64_t) i;
        }
    }

    // Column 1 holds frames 3, 4 and 5 (their starts 192, 256, 320 lie in [172.8, 345.6)).
    EXPECT_EQ (whole[1].input, 5.0f / 37.0f);
}

TEST (WaveformHistory, aColumnShowsPeaksTheNewestThresholdAndTheLeastOpenGate)
{
    WaveformHistory history;
    // Column 0 will hold all three frames. Input takes the largest peak (0.9), gate the smallest
    // mean (0.1), threshold the last frame's value (−30), and gain reduction the largest (0 → 3 →
    // 6 gives 6).
    const float inputs[] = { 0.2f, 0.9f, 0.4f }, gates[] = { 0.8f, 0.1f, 0.5f }, thresholds[] = { -20.0f, -25.0f, -30.0f };
    for (int64_t n = 0; n < 3; ++n)
    {
        auto f = frameAt (n, inputs[n]);
        f.gateGainMean = gates[n];
        f.thresholdDb = thresholds[n];
        f.gainReductionPeakDb = 3.0f * (float) n;
        history.addFrame (f);
    }

    // 192 samples a column is exactly three frames, so column 0 holds frames 0–2 and column 1
    // would hold frames 3–5, which were never written.
    const auto columns = columnsOf (history, 0, 3, 3 * 64.0);
    EXPECT_EQ (columns[0].input, 0.9f);
    EXPECT_EQ (columns[0].gate, 0.1f);
    EXPECT_EQ (columns[0].threshold, -30.0f);
    EXPECT_EQ (columns[0].gainReduction, 6.0f);
    EXPECT_TRUE (columns[0].hasData);
    EXPECT_FALSE (columns[1].hasData) << "no frame yet";
    // An empty column reports −100 for the threshold and 1.0 for the gate, not zeros.
    EXPECT_EQ (columns[1].threshold, -100.0f);
    EXPECT_EQ (columns[1].gate, 1.0f);
}

TEST (WaveformHistory, framesMissingFromTheRingLeaveGaps)
{
    WaveformHistory history;
    for (int64_t n = 0; n < 10; ++n)
        history.addFrame (frameAt (n));
    // Frames 10–19 are skipped; at 64 samples a column each column is one frame, so columns 10–19
    // are empty.
    history.addFrame (frameAt (20));

    const auto columns = columnsOf (history, 0, 25, 64.0);
    EXPECT_TRUE (columns[9].hasData);
    EXPECT_FALSE (columns[10].hasData);
    EXPECT_FALSE (columns[19].hasData);
    EXPECT_TRUE (columns[20].hasData);
    EXPECT_FALSE (columns[21].hasData) << "nothing is newer than the last frame";
}
