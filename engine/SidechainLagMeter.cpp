#include "SidechainLagMeter.h"

#include <algorithm>
#include <cmath>

namespace tamberlo
{

namespace
{
    // An onset: the signal jumps to four times its level (a peak follower with a 10 ms release), and above -60 dBFS.
    constexpr float riseRatio = 4.0f;
    constexpr float floorLevel = 0.001f;
    constexpr double releaseSeconds = 0.010;
    constexpr double refractorySeconds = 0.008; // a flam's second stroke, 10 ms on, still counts
    constexpr double peakSeconds = 0.004;
    constexpr double maxLagSeconds = 0.050;     // a host's latency, up to 2400 samples at 48 kHz
    constexpr double toleranceSeconds = 0.00025;
    constexpr double minLateSeconds = 0.001;    // the bleed's own acoustic delay puts a sidechain ahead, not behind

    int samples (double seconds, double sampleRate) { return std::max ((int) std::lround (seconds * sampleRate), 1); }
}

void SidechainLagMeter::prepare (double sampleRate) noexcept
{
    timing.releaseCoefficient = (float) std::exp (-1.0 / std::max (releaseSeconds * sampleRate, 1.0));
    timing.refractory = samples (refractorySeconds, sampleRate);
    timing.peakWindow = samples (peakSeconds, sampleRate);
    timing.maxLag = samples (maxLagSeconds, sampleRate);
    timing.tolerance = samples (toleranceSeconds, sampleRate);
    timing.minLate = samples (minLateSeconds, sampleRate);
    reset();
}

void SidechainLagMeter::reset() noexcept
{
    mainFinder = sidechainFinder = OnsetFinder {};
    sampleCounter = 0;
    numRecentMain = nextMain = 0;
    numProposals = nextProposal = 0;
    steadyLag = 0;
}

template <typename OnOnset>
void SidechainLagMeter::OnsetFinder::scan (const float* x, int numSamples, int64_t start, const Timing& timing,
                                           OnOnset&& onOnset) noexcept
{
    float currentLevel = level;
    const float release = timing.releaseCoefficient;

    for (int i = 0; i < numSamples; ++i)
    {
        const float magnitude = std::abs (x[i]);
        const int64_t t = start + i;

        if (measuringPeak)
        {
            pending.peak = std::max (pending.peak, magnitude);
            if (t - pending.time >= timing.peakWindow)
            {
                measuringPeak = false;
                onOnset (pending);
            }
        }
        else if (magnitude > riseRatio * currentLevel && magnitude > floorLevel && t - lastOnset >= timing.refractory)
        {
            lastOnset = t;
            pending = { t, magnitude };
            measuringPeak = true;
        }

        currentLevel = std::max (magnitude, currentLevel * release);
    }
    level = currentLevel;
}

void SidechainLagMeter::process (const float* main, const float* sidechain, int numSamples) noexcept
{
    // The main input's block first: a main onset at or before a sidechain onset completes no later than it does,
    // so every main onset a sidechain onset can pair with is known when that one completes.
    mainFinder.scan (main, numSamples, sampleCounter, timing, [this] (const Onset& onset) { addMainOnset (onset); });
    sidechainFinder.scan (sidechain, numSamples, sampleCounter, timing,
                          [this] (const Onset& onset) { addSidechainOnset (onset); });
    sampleCounter += numSamples;
}

void SidechainLagMeter::addMainOnset (const Onset& onset) noexcept
{
    recentMain[(size_t) nextMain] = onset;
    nextMain = (nextMain + 1) % maxRecentMain;
    numRecentMain = std::min (numRecentMain + 1, maxRecentMain);
}

void SidechainLagMeter::addSidechainOnset (const Onset& onset) noexcept
{
    // Only a sidechain hit louder than the main one is the sidechain's drum bleeding into the main microphone.
    Proposal proposal;
    for (int k = 1; k <= numRecentMain && proposal.count < maxCandidates; ++k)
    {
        const auto& main = recentMain[(size_t) ((nextMain - k + maxRecentMain) % maxRecentMain)];
        const auto lag = onset.time - main.time;
        if (lag > timing.maxLag)
            break;
        if (lag >= 0 && main.peak < onset.peak)
            proposal.lags[(size_t) proposal.count++] = (int) lag;
    }
    if (proposal.count == 0)
        return;

    proposals[(size_t) nextProposal] = proposal;
    nextProposal = (nextProposal + 1) % recentSidechainOnsets;
    numProposals = std::min (numProposals + 1, recentSidechainOnsets);
    updateSteadyLag();
}

void SidechainLagMeter::updateSteadyLag() noexcept
{
    int bestAgreeing = 0;
    int64_t bestSum = 0;

    for (int p = 0; p < numProposals; ++p)
        for (int c = 0; c < proposals[(size_t) p].count; ++c)
        {
            const int candidate = proposals[(size_t) p].lags[(size_t) c];
            int agreeing = 0;
            int64_t sum = 0;
            for (int q = 0; q < numProposals; ++q)
            {
                const auto& other = proposals[(size_t) q];
                for (int d = 0; d < other.count; ++d)
                    if (std::abs (other.lags[(size_t) d] - candidate) <= timing.tolerance)
                    {
                        ++agreeing;
                        sum += other.lags[(size_t) d];
                        break;
                    }
            }
            if (agreeing > bestAgreeing)
            {
                bestAgreeing = agreeing;
                bestSum = sum;
            }
        }

    // Steady: enough onsets, and three in four of the recent ones, agree.
    const bool steady = bestAgreeing >= minAgreeing && 4 * bestAgreeing >= 3 * numProposals;
    const int lag = steady ? (int) std::lround ((double) bestSum / bestAgreeing) : 0;
    steadyLag = lag >= timing.minLate ? lag : 0;
}

} // namespace tamberlo
