#include "OnsetLocator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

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
    // The refinement looks up to 1 ms before the attack, in up to three steps, for a change that makes
    // the two-segment fit better by more than chance would in steady noise; segments of at least 0.1 ms.
    constexpr double refineSeconds = 0.001, minimumSegmentSeconds = 0.0001;
    constexpr int maxRefinements = 3;
    constexpr double significantGain = 20.0;
    constexpr double tinyEnergy = 1.0e-30;
    // The predictors learn from the 4 ms before the search. A decaying resonance follows exactly from its
    // last few samples, so a span shorter than one cycle of a kick's boom still pins it down. Order 4
    // follows a band-limited ringing (two resonances), order 8 the unfiltered signal's; the small bias keeps
    // the fit stable on a pure tone or on digital silence.
    constexpr double predictorSeconds = 0.004;
    constexpr int bandOrder = 4, rawOrder = 8;
    constexpr double predictorBias = 1.0e-6;
    // A repeat's click is taken only where steady noise would give a burst that loud, anywhere in the
    // search, no more than once in a hundred searches.
    constexpr double falseClickChance = 0.01;
    // A click that at least doubles its energy is one the stroke brought.
    constexpr float clickDoublesDb = 3.0f;

    /** Cost of n samples at mean energy sum / n, energies below floor taken as floor. */
    inline double segmentCost (double sum, double n, double floor) noexcept
    {
        return n * std::log (std::max (sum / n, floor));
    }

    /** The chance that the sum of the squares of `count` independent standard normal samples is at least
        x: the upper tail of the chi-square distribution with `count` degrees of freedom. */
    double chiSquareTail (double x, int64_t count) noexcept
    {
        if (! (x > 0.0))
            return 1.0;
        // From one or two degrees up, two at a time: Q(x; k + 2) = Q(x; k) + (x/2)^(k/2) e^(-x/2) / Γ(k/2 + 1).
        const double half = 0.5 * x;
        const bool odd = (count & 1) != 0;
        double tail = odd ? std::erfc (std::sqrt (half)) : std::exp (-half);
        double term = odd ? std::sqrt (half) * std::exp (-half) / std::tgamma (1.5) : half * std::exp (-half);
        for (int64_t k = odd ? 1 : 2; k + 2 <= count; k += 2)
        {
            tail += term;
            term *= half / (0.5 * (double) k + 1.0);
        }
        return std::min (tail, 1.0);
    }

    /** The cost of the samples [a, b) of running sums, with no floor but the tiniest energy. */
    inline double costOf (const std::vector<double>& sums, size_t a, size_t b) noexcept
    {
        return segmentCost (sums[b] - sums[a], (double) (b - a), tinyEnergy);
    }

    // How far a rough cost's logarithms may be from the true ones, with room to spare, and how far the
    // rounding of a cost's few operations may take it from its true value, relative to the size of its terms.
    constexpr double roughLogError = 1.0e-8, costRounding = 1.0e-12;
    constexpr double smallestSum = 1.0e-300;  // an empty segment's sum taken as this stays under every floor
    constexpr size_t candidateBlock = 16;     // candidates bounded together before any is looked at alone
}

inline double OnsetLocator::roughLog (double x) const noexcept
{
    if (! (x < 1.0e300))
        return x;  // infinity or NaN, passed on so that no bound is drawn from it

    // x = m 2^e with m in [1, 2); m's top five bits pick a centre c within 1/64 of it, and
    // log m = log c + log (1 + r), r = m / c - 1, whose series after r^5 adds less than 3e-12.
    uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const auto exponent = (double) ((int) (bits >> 52) - 1023);
    const auto index = (size_t) ((bits >> 47) & (numCentres - 1));
    bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    double m;
    std::memcpy (&m, &bits, sizeof (m));
    const double r = m * inverseCentre[index] - 1.0;
    const double series = r * (1.0 + r * (-0.5 + r * (1.0 / 3.0 + r * (-0.25 + r * 0.2))));
    return exponent * 0.6931471805599453 + logCentre[index] + series;
}

int64_t OnsetLocator::contextAfterAt (double sampleRate) noexcept
{
    return std::max ((int64_t) 1, (int64_t) std::lround (contextAfterSeconds * sampleRate));
}

int64_t OnsetLocator::predictorSpanAt (double sampleRate) noexcept
{
    return std::max ((int64_t) 4 * maxOrder, (int64_t) std::lround (predictorSeconds * sampleRate));
}

void OnsetLocator::prepare (double sampleRate, int64_t maxSearch)
{
    contextBefore = std::max ((int64_t) 1, (int64_t) std::lround (contextBeforeSeconds * sampleRate));
    contextAfter = contextAfterAt (sampleRate);
    refineSpan = (int64_t) std::lround (refineSeconds * sampleRate);
    minimumSegment = std::max ((int64_t) 2, (int64_t) std::lround (minimumSegmentSeconds * sampleRate));
    predictorSpan = predictorSpanAt (sampleRate);
    maxWindow = std::max (maxSearch, (int64_t) 0);

    const auto length = (size_t) (refineSpan + contextBefore + maxWindow + 1 + contextAfter + 1);
    for (auto* sums : { &bandEnergy, &broadEnergy, &clickEnergy, &whitenedClickEnergy })
        sums->assign (length, 0.0);
    roughCost.assign (length, 0.0);
    blockBound.assign (length / candidateBlock + 1, 0.0);
    logCount.resize (length + 1);
    for (size_t n = 0; n < logCount.size(); ++n)
        logCount[n] = std::log ((double) n);
    for (size_t i = 0; i < numCentres; ++i)
    {
        const double centre = 1.0 + ((double) i + 0.5) / (double) numCentres;
        logCentre[i] = std::log (centre);
        inverseCentre[i] = 1.0 / centre;
    }
    innovationEnergy.assign (length + (size_t) maxWindow, 0.0);
    for (auto* scratch : { &rawLine, &bandLine, &rawError, &bandError, &clickLine, &clickError })
        scratch->assign ((size_t) predictorSpan + innovationEnergy.size(), 0.0);
}

void OnsetLocator::copyToLine (const float* ring, int64_t mask, int64_t from, int64_t to, double* line) noexcept
{
    // In at most two straight runs, split where the ring wraps.
    while (from < to)
    {
        const auto run = std::min (to - from, mask + 1 - (from & mask));
        std::copy (ring + (from & mask), ring + (from & mask) + run, line);
        line += run;
        from += run;
    }
}

namespace
{
    /** The autocorrelation of x[0, n) at lags 0 to order. Each lag's products are summed in time order, as
        one loop per lag would; the lags only take their steps together, so that their additions overlap. */
    template <int order>
    std::array<double, (size_t) order + 1> autocorrelation (const double* x, int64_t n) noexcept
    {
        std::array<double, (size_t) order + 1> r {};
        const auto warmUp = std::min ((int64_t) order, n);
        for (int64_t i = 0; i < warmUp; ++i)
            for (int k = 0; k <= i; ++k)
                r[(size_t) k] += x[i] * x[i - k];
        for (int64_t i = warmUp; i < n; ++i)
            for (int k = 0; k <= order; ++k)
                r[(size_t) k] += x[i] * x[i - k];
        return r;
    }
}

template <int order>
OnsetLocator::Predictor OnsetLocator::fitPredictor (const double* x, int64_t n) noexcept
{
    static_assert (order <= maxOrder);
    // Autocorrelation over the span, then Levinson-Durbin.
    const auto r = autocorrelation<order> (x, n);

    Predictor predictor;
    double error = r[0] * (1.0 + predictorBias);
    if (! (error > tinyEnergy))
        return predictor;

    for (int i = 1; i <= order; ++i)
    {
        double acc = r[(size_t) i];
        for (int j = 1; j < i; ++j)
            acc += predictor.a[(size_t) j] * r[(size_t) (i - j)];
        const double reflection = -acc / error;
        auto previous = predictor.a;
        predictor.a[(size_t) i] = reflection;
        for (int j = 1; j < i; ++j)
            predictor.a[(size_t) j] = previous[(size_t) j] + reflection * previous[(size_t) (i - j)];
        error *= 1.0 - reflection * reflection;
    }
    predictor.order = order;
    return predictor;
}

OnsetLocator::Predictor OnsetLocator::fitSignalPredictor (const double* x, int64_t n) noexcept
{
    return fitPredictor<rawOrder> (x, n);
}

namespace
{
    /** The prediction errors of a predictor of a fixed order in one pass: each sample's terms stay in
        registers and are added in the predictor's order, as the pass per coefficient adds them. */
    template <int order>
    void predictionErrorsOfOrder (const double* x, int64_t n, const double* a, double* error) noexcept
    {
        for (int64_t i = 0; i < n; ++i)
        {
            double e = x[i];
            for (int k = 1; k <= order; ++k)
                e += a[k] * x[i - k];
            error[i] = e;
        }
    }
}

void OnsetLocator::predictionErrors (const double* x, int64_t n, const Predictor& predictor, double* error) noexcept
{
    if (predictor.order == bandOrder)
        return predictionErrorsOfOrder<bandOrder> (x, n, predictor.a.data(), error);
    if (predictor.order == rawOrder)
        return predictionErrorsOfOrder<rawOrder> (x, n, predictor.a.data(), error);

    // One pass per coefficient: every sample's error still adds its terms in the predictor's order.
    std::copy (x, x + n, error);
    for (int k = 1; k <= predictor.order; ++k)
    {
        const double a = predictor.a[(size_t) k];
        for (int64_t i = 0; i < n; ++i)
            error[i] += a * x[i - k];
    }
}

int64_t OnsetLocator::bestSplit (int64_t regionStart, int64_t detectTime, int64_t first, int64_t last,
                                 const std::vector<double>* const* sums, int numSumTables) noexcept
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

    // Every candidate's cost within a bound first, with a quick logarithm; then the exact cost only for
    // the candidates whose bound reaches below the best candidate's upper bound. The exact minimum is
    // among them, so the first candidate with the least exact cost is the one a search of all would find.
    // The rough logarithm of a mean is that of the sum less that of the count, and the floor's is the
    // floor of the logarithms: no division anywhere.
    double logFloors[2] {};
    for (int b = 0; b < numSumTables; ++b)
        logFloors[b] = std::log (floors[b]);
    const auto numCandidates = (size_t) (last - first + 1);
    const auto firstSplit = (size_t) (first - regionStart);
    double lowestUpper = std::numeric_limits<double>::infinity();
    const auto boundCandidate = [&] (size_t c)
    {
        const auto split = firstSplit + c;
        const double before = (double) split, after = total - before;
        const double logBefore = logCount[split], logAfter = logCount[length - split];
        double cost = 0.0, size = 0.0;
        for (int b = 0; b < numSumTables; ++b)
        {
            const auto& s = *sums[b];
            const double costBefore = before * std::max (roughLog (std::max (s[split], smallestSum)) - logBefore, logFloors[b]);
            const double costAfter = after * std::max (roughLog (std::max (s[length] - s[split], smallestSum)) - logAfter,
                                                       logFloors[b]);
            cost += costBefore + costAfter;
            size += std::abs (costBefore) + std::abs (costAfter);
        }
        const double error = roughLogError * total * (double) numSumTables + costRounding * size;
        roughCost[c] = cost - error;
        lowestUpper = std::min (lowestUpper, cost + error);
    };

    // Far from the hit's start every sample on the wrong side costs about the logarithm of the hit's rise,
    // so whole blocks of candidates lie above the best one's upper bound. A block's bound follows from the
    // sums at its ends, since a sum before the split only grows with it and one after it only shrinks:
    // each mean lies between the smaller sum over the longer count and the larger over the shorter.
    // The most promising block goes first, for a low upper bound; a block left out holds no candidate
    // whose exact cost could be the least, so the exact pass finds what it would find after all of them.
    const auto numBlocks = (numCandidates + candidateBlock - 1) / candidateBlock;
    size_t mostPromising = 0;
    for (size_t k = 0; k < numBlocks; ++k)
    {
        const auto p = firstSplit + k * candidateBlock;
        const auto q = firstSplit + std::min ((k + 1) * candidateBlock, numCandidates) - 1;
        double bound = 0.0, size = 0.0;
        for (int b = 0; b < numSumTables; ++b)
        {
            const auto& s = *sums[b];
            const auto meanLog = [&] (double sum, size_t count)
            {
                return std::max (roughLog (std::max (sum, smallestSum)) - logCount[count], logFloors[b]);
            };
            const double lowBefore = meanLog (s[p], q), highBefore = meanLog (s[q], p);
            const double lowAfter = meanLog (s[length] - s[q], length - p), highAfter = meanLog (s[length] - s[p], length - q);
            bound += std::min ((double) p * lowBefore, (double) q * lowBefore)
                     + std::min ((double) (length - q) * lowAfter, (double) (length - p) * lowAfter);
            size += (double) q * std::max (std::abs (lowBefore), std::abs (highBefore))
                    + (double) (length - p) * std::max (std::abs (lowAfter), std::abs (highAfter));
        }
        blockBound[k] = bound - (roughLogError * total * (double) numSumTables + costRounding * size);
        if (blockBound[k] < blockBound[mostPromising])
            mostPromising = k;
    }
    for (size_t step = 0; step < numBlocks; ++step)
    {
        const auto k = step == 0 ? mostPromising : (step <= mostPromising ? step - 1 : step);
        const auto from = k * candidateBlock, to = std::min (from + candidateBlock, numCandidates);
        if (blockBound[k] > lowestUpper)  // NaN never passes this test, and so looks at every candidate
            std::fill (roughCost.begin() + (std::ptrdiff_t) from, roughCost.begin() + (std::ptrdiff_t) to,
                       std::numeric_limits<double>::infinity());
        else
            for (auto c = from; c < to; ++c)
                boundCandidate (c);
    }

    int64_t best = last;
    double bestCost = 0.0;
    bool found = false;
    for (size_t c = 0; c < numCandidates; ++c)
    {
        if (roughCost[c] > lowestUpper)  // NaN never passes this test, and so takes the exact path
            continue;

        const auto split = (size_t) (first - regionStart) + c;
        const double before = (double) split, after = total - before;
        double cost = 0.0;
        for (int b = 0; b < numSumTables; ++b)
        {
            const auto& s = *sums[b];
            cost += segmentCost (s[split], before, floors[b]) + segmentCost (s[length] - s[split], after, floors[b]);
        }
        if (! found || cost < bestCost)
        {
            bestCost = cost;
            best = first + (int64_t) c;
            found = true;
        }
    }
    return best;
}

int64_t OnsetLocator::locate (const Input& input, int64_t detectTime, int64_t earliest, int64_t bandDelay, int64_t bodyLag) noexcept
{
    earliest = std::clamp (earliest, detectTime - maxWindow, detectTime);
    if (bandEnergy.empty() || earliest >= detectTime)
        return detectTime;

    const int64_t regionStart = earliest - contextBefore - refineSpan;
    const int64_t regionEnd = detectTime + 1 + contextAfter;

    // Both signals from the first sample the predictors learn from to the region's end, as plain lines.
    const auto fitFrom = regionStart - predictorSpan;
    const auto length = regionEnd - regionStart;
    copyToLine (input.band, input.bandMask, fitFrom, regionEnd, bandLine.data());
    copyToLine (input.raw, input.rawMask, fitFrom, regionEnd, rawLine.data());
    const double* band = bandLine.data() + predictorSpan;  // the region's first sample
    const double* raw = rawLine.data() + predictorSpan;
    predictionErrors (band, length, fitPredictor<bandOrder> (bandLine.data(), predictorSpan), bandError.data());
    predictionErrors (raw, length, fitPredictor<rawOrder> (rawLine.data(), predictorSpan), rawError.data());

    // The three running sums side by side, so that their additions overlap.
    double bandSum = 0.0, broadSum = 0.0, clickSum = 0.0;
    bandEnergy[0] = broadEnergy[0] = clickEnergy[0] = 0.0;
    for (int64_t i = 0; i < length; ++i)
    {
        const auto next = (size_t) i + 1;
        bandSum += bandError[(size_t) i] * bandError[(size_t) i];
        bandEnergy[next] = bandSum;
        broadSum += rawError[(size_t) i] * rawError[(size_t) i];
        broadEnergy[next] = broadSum;
        const double click = raw[i] - raw[i - 1];
        clickSum += click * click;
        clickEnergy[next] = clickSum;
    }

    // Which rise is the hit's: the change in the detection band.
    const std::vector<double>* bandSums[] { &bandEnergy };
    const auto inBand = bestSplit (regionStart, detectTime, earliest, detectTime, bandSums, 1);

    // Where exactly it starts: within the band filter's delay before that (and the body's lag the caller
    // allows), in the unfiltered signal.
    const std::vector<double>* rawSums[] { &broadEnergy, &clickEnergy };
    const auto first = std::max (earliest, inBand - std::max (bandDelay, (int64_t) 0) - std::max (bodyLag, (int64_t) 0));
    const auto nearest = bestSplit (regionStart, detectTime, first, inBand, rawSums, 2);
    // A split on either end of the search means that the raw signal's change does not lie within that
    // window before the band's: a drum's body can build up in the band well after its attack, most
    // of all under the previous stroke's boom. The search then takes in all of the reach; when the first
    // sample won, every later candidate has already lost to it.
    const bool onEdge = bandDelay > 0 && first > earliest && (nearest == first || nearest == inBand);
    auto split = onEdge ? bestSplit (regionStart, detectTime, earliest, nearest == first ? first : inBand, rawSums, 2)
                        : nearest;
    // Under the previous stroke's ringing the band may change before a repeat does: two modes of the boom
    // beating swell ahead of it, more than its predictor foretold. A search that already spans all of the
    // reach and still ends on the band's change found no change before it in the unfiltered signal; the
    // stroke lies after it, where the signal changes and its click at least doubles, and rises more than
    // at the band's change.
    if (bodyLag > 0 && first == earliest && nearest == inBand)
    {
        const auto later = bestSplit (regionStart, detectTime, inBand, detectTime, rawSums, 2);
        const auto clickDb = riseAt (input, later).clickDb;
        if (clickDb >= clickDoublesDb && clickDb > riseAt (input, inBand).clickDb)
            split = later;
    }
    // A search that reached back over a body's lag leaves nothing to refine towards: a previous stroke's
    // ringing, whitened by a predictor fitted long before, grows slowly and would only pass for a hit
    // creeping in. A repeat's click before its body's jump is another matter.
    if (bodyLag > 0)
    {
        // A repeat's click under a boom may be too short to win a split of its own: a burst of the beater's
        // slap, after which the boom rings on as foretold until the body rises. The signal's differences,
        // whitened by a predictor of their own, hold little of the boom and all of the click.
        // Differences 50 dB under the hit's own count as silence, as in the searches.
        const auto searchFrom = onEdge ? earliest : first;
        const auto hitFrom = (size_t) (detectTime - regionStart);
        const double silence = (clickEnergy[(size_t) length] - clickEnergy[hitFrom]) / (double) ((size_t) length - hitFrom)
                               * silenceBelowHit;
        sumWhitenedClicks (std::max (searchFrom - regionStart, contextBefore) - contextBefore, split + minimumSegment - regionStart);
        const auto click = clickAttack (regionStart, split, searchFrom, silence);
        return click ? *click : attackBefore (regionStart, split, searchFrom);
    }
    return onEdge ? split : riseBefore (regionStart, split, earliest);
}

void OnsetLocator::sumWhitenedClicks (int64_t from, int64_t to) noexcept
{
    // The differences of the span the predictor learns from, and of the samples [from, to) of the region
    // with the predictor's order before them.
    const auto differences = [this] (int64_t a, int64_t b)
    {
        for (auto i = std::max (a, (int64_t) 1); i < b; ++i)
            clickLine[(size_t) i] = rawLine[(size_t) i] - rawLine[(size_t) (i - 1)];
    };
    differences (0, predictorSpan);
    differences (predictorSpan + from - rawOrder, predictorSpan + to);
    predictionErrors (clickLine.data() + predictorSpan + from, to - from,
                      fitPredictor<rawOrder> (clickLine.data() + 1, predictorSpan - 1), clickError.data());
    double sum = 0.0;
    whitenedClickEnergy[(size_t) from] = 0.0;
    for (int64_t i = 0; i < to - from; ++i)
    {
        sum += clickError[(size_t) i] * clickError[(size_t) i];
        whitenedClickEnergy[(size_t) (from + i) + 1] = sum;
    }
}

std::optional<int64_t> OnsetLocator::clickAttack (int64_t regionStart, int64_t split, int64_t earliest, double silence) const noexcept
{
    const auto& sums = whitenedClickEnergy;
    const auto length = (size_t) minimumSegment, lead = (size_t) contextBefore;
    const auto at = (size_t) (split - regionStart);
    const auto first = (size_t) std::max (earliest - regionStart, contextBefore);
    if (first + length > at)
        return std::nullopt;

    // The loudest burst against the 2 ms before it, compared without dividing: among those that end by
    // the split, and among all that start by it.
    struct Burst
    {
        size_t start;  // past the split while none is found
        double energy = 0.0, before = 1.0;
    };
    Burst beforeSplit { at + 1 }, loudest { at + 1 };
    for (auto k = first; k <= at; ++k)
    {
        const Burst burst { k, sums[k + length] - sums[k], std::max (sums[k] - sums[k - lead], silence * (double) lead) };
        if (burst.energy * loudest.before > loudest.energy * burst.before)
        {
            loudest = burst;
            if (k + length <= at)
                beforeSplit = burst;
        }
    }

    // Under steady Gaussian noise at the level before it, a burst's energy over that level is a
    // chi-square variable with a degree of freedom a sample; the search makes as many tries as it
    // has candidates.
    const auto significant = [&] (const Burst& burst, size_t numCandidates)
    {
        if (burst.start > at || ! (burst.energy > silence * (double) length))
            return false;
        const double ratio = (burst.energy / (double) length) / (burst.before / (double) lead);
        return chiSquareTail (ratio * (double) length, (int64_t) length) * (double) numCandidates <= falseClickChance;
    };
    if (significant (beforeSplit, at - length - first + 1))
        return regionStart + (int64_t) beforeSplit.start;
    // The search's own split on the window's loudest click is the attack.
    if (loudest.start + length > at && significant (loudest, at - first + 1))
        return split;
    return std::nullopt;
}

int64_t OnsetLocator::attackBefore (int64_t regionStart, int64_t split, int64_t earliest) const noexcept
{
    // Under the previous stroke's boom, a repeat's beater click may rise only a few dB over what rings on,
    // and its body's jump, bigger, wins the search a millisecond or two later. The attack is the split
    // before it that fits clearly better than none and after which, up to the body's jump, what the
    // signal brings beyond its past's prediction stays double what it was: a boom's own slow growth, a
    // boom's phase or a chance burst of noise does not.
    const auto to = (size_t) (split - regionStart);
    const auto first = (size_t) std::max (earliest - regionStart, contextBefore);
    const auto meanNew = [this] (size_t a, size_t b) { return (broadEnergy[b] - broadEnergy[a]) / (double) (b - a); };
    const double unsplit = costOf (broadEnergy, 0, to) + costOf (clickEnergy, 0, to);

    double bestGain = 0.0;
    int64_t best = split;
    for (size_t k = first; k + (size_t) minimumSegment <= to; ++k)
    {
        if (! (meanNew (k, to) >= 2.0 * meanNew (k - (size_t) contextBefore, k)))
            continue;
        const double gain = unsplit - costOf (broadEnergy, 0, k) - costOf (broadEnergy, k, to)
                                    - costOf (clickEnergy, 0, k) - costOf (clickEnergy, k, to);
        if (gain > bestGain)
        {
            bestGain = gain;
            best = regionStart + (int64_t) k;
        }
    }
    return bestGain >= significantGain ? best : split;
}

OnsetLocator::Rise OnsetLocator::riseAt (const Input& input, int64_t start) const noexcept
{
    const auto meanEnergies = [&input] (int64_t from, int64_t to, double& body, double& click)
    {
        body = click = 0.0;
        for (int64_t t = from; t < to; ++t)
        {
            const double x = input.raw[t & input.rawMask];
            const double d = x - (double) input.raw[(t - 1) & input.rawMask];
            body += x * x;
            click += d * d;
        }
        const double n = (double) std::max (to - from, (int64_t) 1);
        body = body / n + tinyEnergy;
        click = click / n + tinyEnergy;
    };
    double bodyBefore, clickBefore, bodyAfter, clickAfter;
    meanEnergies (start - contextBefore, start, bodyBefore, clickBefore);
    meanEnergies (start, start + contextAfter / 2, bodyAfter, clickAfter);
    return { (float) (10.0 * std::log10 (bodyAfter / bodyBefore)), (float) (10.0 * std::log10 (clickAfter / clickBefore)) };
}

float OnsetLocator::bandRiseAt (const Input& input, int64_t start, int64_t bandDelay) const noexcept
{
    return bandRiseOver (input, start, start, bandDelay);
}

float OnsetLocator::bandRiseOver (const Input& input, int64_t from, int64_t to, int64_t bandDelay) const noexcept
{
    const auto meanEnergy = [&input] (int64_t begin, int64_t end)
    {
        double sum = 0.0;
        for (int64_t t = begin; t < end; ++t)
        {
            const double x = input.band[t & input.bandMask];
            sum += x * x;
        }
        return sum / (double) std::max (end - begin, (int64_t) 1) + tinyEnergy;
    };
    const auto after = meanEnergy (to, to + std::max (bandDelay, (int64_t) 0) + contextAfter / 2);
    return (float) (10.0 * std::log10 (after / meanEnergy (from - contextBefore, from)));
}

float OnsetLocator::innovationRiseDb (const Input& input, int64_t from, int64_t to) noexcept
{
    from = std::clamp (from, to - 2 * maxWindow, to);
    if (innovationEnergy.empty())
        return 0.0f;

    const auto regionStart = from - contextBefore, regionEnd = to + contextAfter / 2;
    const auto length = regionEnd - regionStart;
    copyToLine (input.raw, input.rawMask, regionStart - predictorSpan, regionEnd, rawLine.data());
    predictionErrors (rawLine.data() + predictorSpan, length, fitPredictor<rawOrder> (rawLine.data(), predictorSpan),
                      rawError.data());
    double sum = 0.0;
    innovationEnergy[0] = 0.0;
    for (int64_t i = 0; i < length; ++i)
    {
        sum += rawError[(size_t) i] * rawError[(size_t) i];
        innovationEnergy[(size_t) i + 1] = sum;
    }

    const auto mean = [this, regionStart] (int64_t a, int64_t b)
    {
        return (innovationEnergy[(size_t) (b - regionStart)] - innovationEnergy[(size_t) (a - regionStart)])
               / (double) (b - a) + tinyEnergy;
    };
    // Only a ratio that may beat the largest so far is divided out. The means taken with the counts'
    // reciprocals are within a few roundings of the divided ones, far inside the margin, so a ratio that
    // fails this test is below the largest, divided or not.
    const auto after = contextAfter / 2;
    const double inverseAfter = 1.0 / (double) after, inverseBefore = 1.0 / (double) contextBefore;
    constexpr double margin = 1.0 - 1.0e-12;
    double most = 0.0;
    for (int64_t k = from; k <= to; ++k)
    {
        const auto at = (size_t) (k - regionStart);
        const double sumAfter = innovationEnergy[at + (size_t) after] - innovationEnergy[at];
        const double sumBefore = innovationEnergy[at] - innovationEnergy[at - (size_t) contextBefore];
        if (sumAfter * inverseAfter + tinyEnergy < most * (sumBefore * inverseBefore + tinyEnergy) * margin)
            continue;
        most = std::max (most, mean (k, k + after) / mean (k - contextBefore, k));
    }
    return (float) (10.0 * std::log10 (std::max (most, tinyEnergy)));
}

int64_t OnsetLocator::riseBefore (int64_t regionStart, int64_t split, int64_t earliest) const noexcept
{
    // A hit often creeps in before its attack (a kick's head moving before the beater's slap). Each step
    // looks at the millisecond before the current start, with background before it, for a split whose
    // "after" is louder and which fits clearly better than no split at all.
    for (int step = 0; step < maxRefinements; ++step)
    {
        const auto from = (size_t) (std::max (split - refineSpan - contextBefore, regionStart) - regionStart);
        const auto to = (size_t) (split - regionStart);
        const auto firstCandidate = (size_t) (std::max (split - refineSpan, earliest) - regionStart);
        if (to < from + 2 * (size_t) minimumSegment || firstCandidate + (size_t) minimumSegment > to)
            break;

        const double unsplit = costOf (broadEnergy, from, to) + costOf (clickEnergy, from, to);

        double bestGain = 0.0;
        size_t best = to;
        for (size_t k = std::max (firstCandidate, from + (size_t) minimumSegment); k + (size_t) minimumSegment <= to; ++k)
        {
            const bool louderAfter = (broadEnergy[to] - broadEnergy[k]) * (double) (k - from) > (broadEnergy[k] - broadEnergy[from]) * (double) (to - k)
                                  || (clickEnergy[to] - clickEnergy[k]) * (double) (k - from) > (clickEnergy[k] - clickEnergy[from]) * (double) (to - k);
            if (! louderAfter)
                continue;
            const double gain = unsplit - costOf (broadEnergy, from, k) - costOf (broadEnergy, k, to)
                                        - costOf (clickEnergy, from, k) - costOf (clickEnergy, k, to);
            if (gain > bestGain)
            {
                bestGain = gain;
                best = k;
            }
        }

        if (bestGain < significantGain)
            break;
        split = regionStart + (int64_t) best;
    }
    return split;
}

} // namespace tamberlo
