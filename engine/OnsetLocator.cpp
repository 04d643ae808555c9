#include "OnsetLocator.h"

#include <algorithm>
#include <cmath>

namespace tamberlo
{

namespace
{
    // Background before the earliest candidate, so that even the earliest split has a steady "before".
    constexpr double contextBeforeSeconds = 0.002;
    // The hit's own first milliseconds after the detection, the "after" of the latest splits.
    constexpr double contextAfterSeconds = 0.002;
    // Energy more than 50 dB below the hit's counts as silence.
    constexpr double silenceBelowHit = 1.0e-5;
    // The refinement walks back from the split over samples that stand out of the background by 4
    // standard deviations, across gaps (zero crossings of the hit's first cycles) of up to 0.1 ms, for
    // at most 1 ms; the background is measured up to 0.25 ms before the split.
    constexpr double standOut = 16.0;
    constexpr double gapSeconds = 0.0001, refineSeconds = 0.001, guardSeconds = 0.00025;

    /** Cost of n samples at mean energy sum / n, energies below floor taken as floor. */
    inline double segmentCost (double sum, double n, double floor) noexcept
    {
        return n * std::log (std::max (sum / n, floor));
    }
}

void OnsetLocator::prepare (double sampleRate, int64_t maxSearch)
{
    contextBefore = std::max ((int64_t) 1, (int64_t) std::lround (contextBeforeSeconds * sampleRate));
    contextAfter = std::max ((int64_t) 1, (int64_t) std::lround (contextAfterSeconds * sampleRate));
    gap = std::max ((int64_t) 1, (int64_t) std::lround (gapSeconds * sampleRate));
    refineSpan = (int64_t) std::lround (refineSeconds * sampleRate);
    guard = (int64_t) std::lround (guardSeconds * sampleRate);
    maxWindow = std::max (maxSearch, (int64_t) 0);

    const auto length = (size_t) (contextBefore + maxWindow + 1 + contextAfter + 1);
    for (auto* sums : { &bandEnergy, &broadEnergy, &clickEnergy })
        sums->assign (length, 0.0);
}

void OnsetLocator::sumEnergy (const Band& band, int64_t regionStart, int64_t regionEnd, std::vector<double>& sums) noexcept
{
    float previous = band.ring[(regionStart - 1) & band.mask];
    sums[0] = 0.0;
    for (int64_t t = regionStart; t < regionEnd; ++t)
    {
        const float x = band.ring[t & band.mask];
        const double v = band.differences ? (double) x - (double) previous : (double) x;
        const auto i = (size_t) (t - regionStart);
        sums[i + 1] = sums[i] + v * v;
        previous = x;
    }
}

int64_t OnsetLocator::bestSplit (int64_t regionStart, int64_t detectTime, int64_t first, int64_t last,
                                 const std::vector<double>* const* sums, int numSumTables) const noexcept
{
    const auto length = (size_t) (detectTime + 1 + contextAfter - regionStart);
    const auto hitFrom = (size_t) (detectTime - regionStart);
    const double total = (double) length;

    // Each band's silence is set by the hit's own level in that band, from the detection on.
    double floors[2] {};
    for (int b = 0; b < numSumTables; ++b)
    {
        const auto& s = *sums[b];
        floors[b] = std::max ((s[length] - s[hitFrom]) / (total - (double) hitFrom) * silenceBelowHit, 1.0e-30);
    }

    int64_t best = last;
    double bestCost = 0.0;
    for (int64_t k = first; k <= last; ++k)
    {
        const auto split = (size_t) (k - regionStart);
        const double before = (double) split, after = total - before;
        double cost = 0.0;
        for (int b = 0; b < numSumTables; ++b)
        {
            const auto& s = *sums[b];
            cost += segmentCost (s[split], before, floors[b]) + segmentCost (s[length] - s[split], after, floors[b]);
        }
        if (k == first || cost < bestCost)
        {
            bestCost = cost;
            best = k;
        }
    }
    return best;
}

int64_t OnsetLocator::locate (const Input& input, int64_t detectTime, int64_t earliest, int64_t bandDelay) noexcept
{
    earliest = std::clamp (earliest, detectTime - maxWindow, detectTime);
    if (bandEnergy.empty() || earliest >= detectTime)
        return detectTime;

    const int64_t regionStart = earliest - contextBefore;
    const int64_t regionEnd = detectTime + 1 + contextAfter;

    // Which rise is the hit's: the change in the detection band.
    sumEnergy ({ input.band, input.bandMask, false }, regionStart, regionEnd, bandEnergy);
    const std::vector<double>* bandSums[] { &bandEnergy };
    const auto inBand = bestSplit (regionStart, detectTime, earliest, detectTime, bandSums, 1);

    // Where exactly it starts: within the band filter's delay before that, in the unfiltered signal.
    sumEnergy ({ input.raw, input.rawMask, false }, regionStart, regionEnd, broadEnergy);
    sumEnergy ({ input.raw, input.rawMask, true }, regionStart, regionEnd, clickEnergy);
    const std::vector<double>* rawSums[] { &broadEnergy, &clickEnergy };
    const auto first = std::max (earliest, inBand - std::max (bandDelay, (int64_t) 0));
    const auto split = bestSplit (regionStart, detectTime, first, inBand, rawSums, 2);
    return firstRisen (input, regionStart, split, std::max (earliest, split - refineSpan));
}

int64_t OnsetLocator::firstRisen (const Input& input, int64_t regionStart, int64_t split, int64_t earliest) const noexcept
{
    // The background just before the split, in both raw bands.
    const auto to = (size_t) std::max (split - guard - regionStart, (int64_t) 1);
    const auto from = (size_t) std::max (split - guard - contextBefore - regionStart, (int64_t) 0);
    const double n = (double) (to - from);
    const double broadLimit = standOut * (broadEnergy[to] - broadEnergy[from]) / n;
    const double clickLimit = standOut * (clickEnergy[to] - clickEnergy[from]) / n;

    int64_t start = split;
    for (int64_t t = split - 1; t >= earliest && start - t <= gap; --t)
    {
        const double x = input.raw[t & input.rawMask];
        const double d = x - (double) input.raw[(t - 1) & input.rawMask];
        if (x * x > broadLimit || d * d > clickLimit)
            start = t;
    }
    return start;
}

} // namespace tamberlo
