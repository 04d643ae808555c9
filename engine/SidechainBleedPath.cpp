/*
 * Fits and removes a delayed, scaled copy of the sidechain band from the main band. find whitens a
 * short window of both signals with one predictor fitted to the main band just before it. It then
 * tries every lag from 1 to maxLag and keeps the lag whose correlation explains the largest share
 * of the main band's energy. cancel then subtracts gain times the lagged sidechain over any span.
 * prepare must run first, because find returns an empty path while the buffers are unsized.
 */
#include "SidechainBleedPath.h"

#include "OnsetLocator.h"

#include <algorithm>

namespace tamberlo
{

void SidechainBleedPath::cancel (const float* main, const float* sidechain, float* out, int64_t mask, int64_t from,
                                 int64_t to) const noexcept
{
    // The sidechain is read lag samples earlier, so with lag 0 and gain 0 out is a plain copy of
    // main.
    for (auto k = from; k < to; ++k)
        out[k & mask] = (float) (main[k & mask] - gain * sidechain[(k - lag) & mask]);
}

void SidechainBleedFinder::prepare (double sampleRate, int64_t newMaxWindow, int64_t newMaxLag)
{
    predictorSpan = OnsetLocator::predictorSpanAt (sampleRate);
    // Both bounds are held at one or more, so every buffer has room and the lag loop runs at least
    // once.
    maxWindow = std::max (newMaxWindow, (int64_t) 1);
    maxLag = std::max (newMaxLag, (int64_t) 1);
    mainLine.assign ((size_t) (predictorSpan + maxWindow), 0.0);
    mainError.assign ((size_t) maxWindow, 0.0);
    sidechainLine.assign ((size_t) (OnsetLocator::maxOrder + maxLag + maxWindow), 0.0);
    sidechainError.assign ((size_t) (maxLag + maxWindow), 0.0);
}

SidechainBleedPath SidechainBleedFinder::find (const float* main, const float* sidechain, int64_t mask, int64_t from,
                                               int64_t to) const noexcept
{
    constexpr double tinyEnergy = 1.0e-30;
    // A window longer than maxWindow is cut to its first maxWindow samples, which is all that
    // mainError holds.
    const auto window = std::min (to - from, maxWindow);
    if (mainLine.empty() || window <= 0)
        return {};

    // Both through the predictor of the main band's last milliseconds before the window.
    OnsetLocator::copyToLine (main, mask, from - predictorSpan, from + window, mainLine.data());
    const auto predictor = OnsetLocator::fitSignalPredictor (mainLine.data(), predictorSpan);
    OnsetLocator::predictionErrors (mainLine.data() + predictorSpan, window, predictor, mainError.data());
    // The sidechain line starts maxLag plus the predictor's order before from, so
    // sidechainError[j] is the error at sample from - maxLag + j.
    OnsetLocator::copyToLine (sidechain, mask, from - maxLag - OnsetLocator::maxOrder, from + window, sidechainLine.data());
    OnsetLocator::predictionErrors (sidechainLine.data() + OnsetLocator::maxOrder, maxLag + window, predictor,
                                    sidechainError.data());

    double mainEnergy = 0.0;
    for (int64_t i = 0; i < window; ++i)
        mainEnergy += mainError[(size_t) i] * mainError[(size_t) i];

    // The normalised correlation at each lag: its square is the share of the power the best gain explains.
    SidechainBleedPath best;
    for (int64_t lag = 1; lag <= maxLag; ++lag)
    {
        // Offset maxLag - lag makes delayed[i] the sidechain error at from + i - lag, lined up
        // with mainError[i].
        const double* delayed = sidechainError.data() + (maxLag - lag);
        double cross = 0.0, energy = 0.0;
        for (int64_t i = 0; i < window; ++i)
        {
            cross += mainError[(size_t) i] * delayed[i];
            energy += delayed[i] * delayed[i];
        }
        // The negated test also skips a NaN product, as well as windows with next to no energy.
        if (! (mainEnergy * energy > tinyEnergy))
            continue;
        // This is the squared normalised correlation, and cross / energy is the least-squares
        // gain. For example, cross 2, mainEnergy 4 and energy 2 give explained 0.5 and gain 1.
        const double explained = cross * cross / (mainEnergy * energy);
        // Only a strictly larger share replaces the best, so on a tie the shortest lag stays, and
        // with no usable lag the result is lag 0 with nothing explained.
        if (explained > best.explained)
            best = { lag, cross / energy, explained };
    }
    return best;
}

} // namespace tamberlo
