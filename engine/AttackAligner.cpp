#include "AttackAligner.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tamberlo
{

namespace
{
    // From the stroke's first sample well into its body: a kick's boom rises within 2-4 ms.
    constexpr double templateSeconds = 0.008, shortestSeconds = 0.004;
    // The fit (the normalised correlation) taken as the stroke's: at least half the innovation's power
    // explained by the template at one place; below it the best place is as often the ringing's.
    constexpr double minimumFit = 0.5;
    constexpr double tinyEnergy = 1.0e-30;
    constexpr int32_t order = OnsetLocator::maxOrder;
    constexpr int64_t lagsAtOnce = 4;  // align() writes its four sums out
    // A lag's fit is bounded after each quarter of the template. The bound is taken this much larger,
    // relatively, than it is, far above its own rounding, so that it never falls under the fit it bounds.
    constexpr int numQuarters = 4;
    constexpr double boundSlack = 1.0e-9;

    /** Where the template's quarter q ends. */
    int64_t quarterEnd (int64_t length, int q) noexcept
    {
        return length * (q + 1) / numQuarters;
    }
}

int32_t AttackAligner::templateLengthAt (double sampleRate) noexcept
{
    return (int32_t) std::clamp ((int64_t) std::lround (templateSeconds * sampleRate), (int64_t) 0,
                                 (int64_t) AttackTemplate::capacity);
}

int32_t AttackAligner::shortestLengthAt (double sampleRate) noexcept
{
    return std::min ((int32_t) std::lround (shortestSeconds * sampleRate), templateLengthAt (sampleRate));
}

void AttackAligner::prepare (double sampleRate, int64_t newMaxSearch)
{
    maxSearch = std::max (newMaxSearch, (int64_t) 0);
    predictorSpan = OnsetLocator::predictorSpanAt (sampleRate);
    line.assign ((size_t) (predictorSpan + maxSearch + 1 + AttackTemplate::capacity), 0.0);
    error.assign (line.size(), 0.0);
    errorEnergy.assign (line.size() + 1, 0.0);
    templateLine.assign ((size_t) (order + AttackTemplate::capacity), 0.0);
    templateError.assign ((size_t) AttackTemplate::capacity, 0.0);
}

int64_t AttackAligner::align (const float* ring, int64_t mask, int64_t earliest, int64_t latest,
                              const AttackTemplate& attack, int64_t usedLength) const noexcept
{
    const int64_t length = std::clamp (std::min (usedLength, (int64_t) attack.length), (int64_t) 0,
                                       (int64_t) AttackTemplate::capacity);
    const int64_t lags = std::min (latest - earliest, maxSearch);
    if (length <= order || lags <= 0)
        return latest;
    const int64_t first = latest - lags;

    // The predictor learns what the ringing foretells from the span before the search; the take and the
    // template both pass through it.
    OnsetLocator::copyToLine (ring, mask, first - predictorSpan, latest + length, line.data());
    const auto predictor = OnsetLocator::fitSignalPredictor (line.data(), predictorSpan);
    OnsetLocator::predictionErrors (line.data() + predictorSpan, lags + length, predictor, error.data());
    std::copy (attack.samples.begin(), attack.samples.begin() + length, templateLine.begin() + order);
    OnsetLocator::predictionErrors (templateLine.data() + order, length, predictor, templateError.data());

    double templateEnergy = 0.0, windowEnergy = 0.0;
    for (int64_t j = 0; j < length; ++j)
    {
        templateEnergy += templateError[(size_t) j] * templateError[(size_t) j];
        windowEnergy += error[(size_t) j] * error[(size_t) j];
    }
    if (! (templateEnergy > tinyEnergy))
        return latest;

    // What is left of the template after each quarter of it, and the take's energy summed up to each sample:
    // together they bound what the rest of a lag's window can still add to its fit.
    std::array<double, numQuarters> templateLeft {};
    for (int q = 0; q < numQuarters; ++q)
        for (int64_t j = quarterEnd (length, q); j < length; ++j)
            templateLeft[(size_t) q] += templateError[(size_t) j] * templateError[(size_t) j];
    double runningEnergy = 0.0;
    errorEnergy[0] = 0.0;
    for (int64_t i = 0; i < lags + length; ++i)
    {
        runningEnergy += error[(size_t) i] * error[(size_t) i];
        errorEnergy[(size_t) i + 1] = runningEnergy;
    }
    // The rounding of those sums, far above what it can be: a bound is never taken for less than it is.
    const double energySlack = 1.0e-12 * runningEnergy;

    // The lags' products are summed four lags at a time, each lag's in its own order, so that the four
    // additions overlap; every lag's sum is what a loop of its own would give. After each quarter of the
    // template, a group of lags is left once none of them can reach the best fit so far even with the rest
    // of its window matching the rest of the template exactly (the Cauchy-Schwarz bound).
    double bestFit = minimumFit;
    int64_t bestLag = lags;
    const double* templateStart = templateError.data();
    for (int64_t group = 0; group <= lags; group += lagsAtOnce)
    {
        const auto count = std::min (lagsAtOnce, lags - group + 1);
        std::array<double, lagsAtOnce> energies {};
        for (int64_t k = 0; k < count; ++k)
        {
            const auto lag = group + k;
            if (lag > 0)
            {
                const double entering = error[(size_t) (lag + length - 1)], leaving = error[(size_t) (lag - 1)];
                windowEnergy = std::max (windowEnergy + entering * entering - leaving * leaving, 0.0);
            }
            energies[(size_t) k] = windowEnergy * templateEnergy;
        }

        std::array<double, lagsAtOnce> dots {};
        const double* window = error.data() + group;
        bool reachable = true;
        for (int q = 0; q < numQuarters && reachable; ++q)
        {
            const auto from = q == 0 ? 0 : quarterEnd (length, q - 1), to = quarterEnd (length, q);
            if (count == lagsAtOnce)
            {
                auto [d0, d1, d2, d3] = dots;
                for (int64_t j = from; j < to; ++j)
                {
                    const double x = templateStart[j];
                    d0 += x * window[j];
                    d1 += x * window[j + 1];
                    d2 += x * window[j + 2];
                    d3 += x * window[j + 3];
                }
                dots = { d0, d1, d2, d3 };
            }
            else
            {
                for (int64_t k = 0; k < count; ++k)
                    for (int64_t j = from; j < to; ++j)
                        dots[(size_t) k] += templateStart[j] * window[j + k];
            }

            if (to < length)
            {
                reachable = false;
                for (int64_t k = 0; k < count && ! reachable; ++k)
                {
                    const auto lag = group + k;
                    const double windowLeft = errorEnergy[(size_t) (lag + length)] - errorEnergy[(size_t) (lag + to)] + energySlack;
                    const double most = dots[(size_t) k] + std::sqrt (templateLeft[(size_t) q] * std::max (windowLeft, 0.0)) * (1.0 + boundSlack);
                    reachable = energies[(size_t) k] > tinyEnergy && most >= bestFit * std::sqrt (energies[(size_t) k]) * (1.0 - boundSlack);
                }
            }
        }
        if (! reachable)
            continue;

        for (int64_t k = 0; k < count; ++k)
        {
            const double energy = energies[(size_t) k];
            const double fit = energy > tinyEnergy ? dots[(size_t) k] / std::sqrt (energy) : 0.0;
            if (fit > bestFit)
            {
                bestFit = fit;
                bestLag = group + k;
            }
        }
    }
    return first + bestLag;
}

} // namespace tamberlo
