/*
 * Turns a block of real samples into a power spectrum with a radix-2 complex FFT. prepare() must
 * run first. It fills the twiddle tables, the bit-reversal permutation and the interleaved work
 * buffer, so powerSpectrum() only reads the tables and writes into work.
 */
#include "Fft.h"

#include <cmath>

namespace tamberlo
{

void Fft::prepare (int newSize)
{
    size = newSize;
    const int half = size / 2;

    twiddleCos.resize ((size_t) half);
    twiddleSin.resize ((size_t) half);
    for (int k = 0; k < half; ++k)
    {
        const auto x = (float) (-2.0 * 3.14159265358979323846 * k / size);
        twiddleCos[(size_t) k] = std::cos (x);
        twiddleSin[(size_t) k] = std::sin (x);
    }

    int bits = 0;
    // bits is log2(size) for a power-of-two size. For example, size 8 gives 3, so index 1 (binary
    // 001) maps to 4 (binary 100).
    while ((1 << bits) < size)
        ++bits;

    bitReversed.resize ((size_t) size);
    for (int i = 0; i < size; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReversed[(size_t) i] = r;
    }

    work.assign ((size_t) size * 2, 0.0f);
}

void Fft::powerSpectrum (const float* input, float* power) noexcept
{
    float* w = work.data();

    for (int i = 0; i < size; ++i)
    {
        const auto r = (size_t) bitReversed[(size_t) i] * 2;
        w[r] = input[i];
        w[r + 1] = 0.0f;
    }

    // Span doubles at each stage. The twiddle for offset j within a span is entry j * size / span
    // of the table; for example, size 8 with span 4 uses entries 0 and 2.
    for (int span = 2; span <= size; span *= 2)
    {
        const int half = span / 2;
        const int step = size / span;

        for (int start = 0; start < size; start += span)
        {
            for (int j = 0; j < half; ++j)
            {
                const float wr = twiddleCos[(size_t) (j * step)];
                const float wi = twiddleSin[(size_t) (j * step)];
                float* a = w + 2 * (start + j);
                float* b = w + 2 * (start + j + half);

                const float br = b[0] * wr - b[1] * wi;
                const float bi = b[0] * wi + b[1] * wr;
                b[0] = a[0] - br;
                b[1] = a[1] - bi;
                a[0] += br;
                a[1] += bi;
            }
        }
    }

    // Bins 0 through size/2 inclusive are written, so power needs size/2 + 1 entries. For a real
    // input the higher bins mirror these.
    for (int k = 0; k <= size / 2; ++k)
        power[k] = w[2 * k] * w[2 * k] + w[2 * k + 1] * w[2 * k + 1];
}

} // namespace tamberlo
