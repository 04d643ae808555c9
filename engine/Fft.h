#pragma once

#include <vector>

namespace tamberlo
{

/** Radix-2 decimation-in-time complex FFT of a fixed power-of-two size. All tables and the work
    buffer are built by prepare(); powerSpectrum() does no allocation and no transcendental work. */
class Fft
{
public:
    void prepare (int size);

    int getSize() const noexcept { return size; }

    /** Transforms size real samples and writes re² + im² of bins 0 … size/2 into power. */
    void powerSpectrum (const float* input, float* power) noexcept;

    /** The complex result of the last transform, interleaved re, im; for tests. */
    const std::vector<float>& getWorkBuffer() const noexcept { return work; }

private:
    int size = 0;
    std::vector<float> twiddleCos, twiddleSin;
    std::vector<int> bitReversed;
    std::vector<float> work;
};

} // namespace tamberlo
