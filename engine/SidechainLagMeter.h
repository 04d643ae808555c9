#pragma once

#include <array>
#include <cstdint>

namespace tamberlo
{

/** Measures how far the "Bleed Sidechain"'s hits trail the main input's. A sidechain routed through a host's
    latency compensation (or a send) arrives one plug-in latency late, after the hit it should have rejected
    has been decided; this meter lets the plug-in say so.

    Both signals pass the same onset detector. Every sidechain onset louder than the main onsets shortly before
    it (a hit of the sidechain's drum, bleeding into the main microphone) proposes the distances to those main
    onsets as its lag; a lag that most of the recent sidechain onsets agree on is steady. A few operations per
    sample and nothing allocated: it runs on the audio thread beside the engine, and only reads the signals. */
class SidechainLagMeter
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** The next `numSamples` of the main input and of the sidechain, both in the input timeline. */
    void process (const float* main, const float* sidechain, int numSamples) noexcept;

    /** How many samples the sidechain's hits steadily trail the main input's; 0 when they do not (in time,
        early, not enough hits yet, or no lag the hits agree on). */
    int getSteadyLag() const noexcept { return steadyLag; }

private:
    struct Onset
    {
        int64_t time = 0;
        float peak = 0.0f;
    };

    /** Lengths in samples and the level's release, from the rate. */
    struct Timing
    {
        float releaseCoefficient = 0.0f;
        int refractory = 1, peakWindow = 1, maxLag = 1, tolerance = 1, minLate = 1;
    };

    /** Finds the sample where a signal rises well above its recent level, and its peak just after. */
    struct OnsetFinder
    {
        /** Calls `onOnset (const Onset&)` for each onset whose peak window ends within these samples. */
        template <typename OnOnset>
        void scan (const float* x, int numSamples, int64_t start, const Timing& timing, OnOnset&& onOnset) noexcept;

        float level = 0.0f;
        int64_t lastOnset = -(int64_t (1) << 40);
        Onset pending;
        bool measuringPeak = false;
    };

    void addMainOnset (const Onset& onset) noexcept;
    void addSidechainOnset (const Onset& onset) noexcept;
    void updateSteadyLag() noexcept;

    static constexpr int maxRecentMain = 16;
    static constexpr int maxCandidates = 4;
    static constexpr int recentSidechainOnsets = 8;
    static constexpr int minAgreeing = 4;

    struct Proposal
    {
        std::array<int, maxCandidates> lags {};
        int count = 0;
    };

    Timing timing;
    OnsetFinder mainFinder, sidechainFinder;
    int64_t sampleCounter = 0;
    std::array<Onset, maxRecentMain> recentMain {};
    int numRecentMain = 0, nextMain = 0;
    std::array<Proposal, recentSidechainOnsets> proposals {};
    int numProposals = 0, nextProposal = 0;
    int steadyLag = 0;
};

} // namespace tamberlo
