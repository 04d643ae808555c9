#pragma once

#include "Fft.h"
#include "Fingerprint.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tamberlo
{

/** Computes the 24-band fingerprint of a hit's analysis frame: window, power spectrum,
    log-spaced bands from 40 Hz to min(0.45·rate, 16 kHz), 60 dB floor, mean removed. */
class BandAnalyser
{
public:
    /** Builds the window, the FFT and the band tables; allocates. */
    void prepare (double sampleRate, int fftSize, int preOnsetSamples);

    /** Fingerprint of the fftSize samples of ring starting at frameStart (positions masked by ringMask). */
    Fingerprint computeFeatures (const float* ring, int64_t ringMask, int64_t frameStart) noexcept;

    const std::vector<float>& getWindow() const noexcept { return window; }

    std::array<int32_t, numBands> bandStart {}, bandEnd {};
    std::array<float, numBands> bandCenter {};

private:
    int fftSize = 0;
    Fft fft;
    std::vector<float> window, windowed, power;
};

} // namespace tamberlo
