#include "TriggerEngine.h"

#include <algorithm>
#include <cmath>

namespace tamberlo
{

namespace
{
    int64_t nextPowerOfTwoAtLeast (int64_t n) noexcept
    {
        int64_t p = 1;
        while (p < n)
            p <<= 1;
        return p;
    }
}

int32_t TriggerEngine::rateFactorFor (double rate) noexcept
{
    return rate <= 60000.0 ? 1 : (rate <= 120000.0 ? 2 : 4);
}

void TriggerEngine::prepare (double newSampleRate, int newNumChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0; // NaN fails the test too
    numChannels = std::max (newNumChannels, 1);

    rateFactor = rateFactorFor (sampleRate);
    fftSize = 512 * rateFactor;
    preOnsetSamples = 32 * rateFactor;
    delaySamples = 768 * rateFactor;
    samplesPerFrame = 64 * rateFactor;

    const auto delayLength = nextPowerOfTwoAtLeast (delaySamples + 1);
    delayMask = delayLength - 1;
    channelDelays.assign ((size_t) numChannels, std::vector<float> ((size_t) delayLength, 0.0f));

    reset();
}

void TriggerEngine::reset()
{
    sampleCounter = 0;
    for (auto& ring : channelDelays)
        std::fill (ring.begin(), ring.end(), 0.0f);
}

void TriggerEngine::process (const float* const* inputs, float* const* outputs, int numChannelsInCall,
                             const float* /*sidechain*/, int numSamples, EngineListener& /*listener*/)
{
    const int nCh = std::min ((int) channelDelays.size(), numChannelsInCall);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto writePos = sampleCounter & delayMask;
        const auto readPos = (sampleCounter - delaySamples) & delayMask;

        for (int ch = 0; ch < nCh; ++ch)
        {
            auto& ring = channelDelays[(size_t) ch];
            ring[(size_t) writePos] = inputs[ch][i];
            outputs[ch][i] = ring[(size_t) readPos];
        }

        ++sampleCounter;
    }

    for (int ch = nCh; ch < numChannelsInCall; ++ch)
        if (outputs[ch] != nullptr)
            std::fill (outputs[ch], outputs[ch] + std::max (numSamples, 0), 0.0f);
}

} // namespace tamberlo
