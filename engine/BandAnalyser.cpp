#include "BandAnalyser.h"

#include <algorithm>
#include <cmath>

namespace tamberlo
{

void BandAnalyser::prepare (double sampleRate, int newFftSize, int preOnsetSamples)
{
    fftSize = newFftSize;
    fft.prepare (fftSize);
    windowed.assign ((size_t) fftSize, 0.0f);
    power.assign ((size_t) fftSize / 2 + 1, 0.0f);

    // Flat over the hit, a short rise centred on the detection point so the onset is not cut
    // abruptly, and a longer fall at the end.
    constexpr float pi = 3.1415927f;
    window.assign ((size_t) fftSize, 1.0f);
    const int rise = 2 * preOnsetSamples;
    for (int i = 0; i < rise && i < fftSize; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (pi * (float) i / (float) rise);
    const int fall = fftSize / 4;
    for (int i = 0; i < fall; ++i)
        window[(size_t) (fftSize - 1 - i)] = 0.5f - 0.5f * std::cos (pi * (float) i / (float) fall);

    const double top = std::min (0.45 * sampleRate, 16000.0);
    const double ratio = top / 40.0;
    const double binWidth = sampleRate / fftSize;
    for (int b = 0; b < numBands; ++b)
    {
        const double low = 40.0 * std::pow (ratio, b / (double) numBands);
        const double high = 40.0 * std::pow (ratio, (b + 1) / (double) numBands);
        bandStart[(size_t) b] = (int32_t) std::ceil (low / binWidth);
        bandEnd[(size_t) b] = (int32_t) std::ceil (high / binWidth) - 1;
        bandCenter[(size_t) b] = (float) (std::sqrt (low * high) / binWidth);
    }
}

Fingerprint BandAnalyser::computeFeatures (const float* ring, int64_t ringMask, int64_t frameStart) noexcept
{
    for (int i = 0; i < fftSize; ++i)
        windowed[(size_t) i] = ring[(frameStart + i) & ringMask] * window[(size_t) i];

    fft.powerSpectrum (windowed.data(), power.data());

    const int half = fftSize / 2;
    Fingerprint features {};
    float strongest = -200.0f;

    for (size_t b = 0; b < features.size(); ++b)
    {
        const int lo = std::max (bandStart[b], 1);
        const int hi = std::min (bandEnd[b], half);
        float v;

        if (hi >= lo)
        {
            double sum = 0.0;
            for (int k = lo; k <= hi; ++k)
                sum += power[(size_t) k];
            v = (float) (sum / (hi - lo + 1));
        }
        else
        {
            // A band narrower than one bin reads the spectrum between the two bins around its centre.
            const float c = std::clamp (bandCenter[b], 0.0f, (float) (half - 1));
            const auto i = (size_t) c;
            const float f = c - (float) i;
            v = (1.0f - f) * power[i] + f * power[i + 1];
        }

        features[b] = 10.0f * std::log10 (v + 1e-12f);
        strongest = std::max (strongest, features[b]);
    }

    // Anything far below the strongest band is noise whose exact level says nothing about the drum.
    float sum = 0.0f;
    for (auto& f : features)
    {
        f = std::max (f, strongest - 60.0f);
        sum += f;
    }

    const float mean = sum / (float) numBands;
    for (auto& f : features)
        f -= mean;

    return features;
}

} // namespace tamberlo
