/*
 * Sets a second-order section's coefficients for a high-pass or low-pass with a corner and Q by
 * the bilinear design, or returns it to passing its input through. None of the setters touches the
 * filter state.
 */
#include "BiquadSection.h"

#include <algorithm>
#include <cmath>

namespace tamberlo
{

namespace
{
    constexpr double pi = 3.14159265358979323846;

    struct Design
    {
        double cosW, n, alpha;
    };

    /** Corners are kept between 10 Hz and 0.49 of the rate, where the bilinear design stays stable. */
    Design designFor (double corner, double sampleRate, double q) noexcept
    {
        // Corners under 10 Hz become 10 Hz; at 48 kHz, a 30 kHz corner becomes 23520 Hz.
        const double fc = corner < 10.0 ? 10.0 : std::min (corner, 0.49 * sampleRate);
        const double w = 2.0 * pi * fc / sampleRate;
        const double alpha = std::sin (w) / (2.0 * q);
        return { std::cos (w), 1.0 + alpha, alpha };
    }
}

void BiquadSection::setPassThrough() noexcept
{
    b0 = 1.0;
    b1 = b2 = a1 = a2 = 0.0;
    passThrough = true;
}

void BiquadSection::setHighPass (double corner, double sampleRate, double q) noexcept
{
    const auto d = designFor (corner, sampleRate, q);
    // Every coefficient is divided by n, the unnormalised a0, so the section runs with a0 of 1.
    b0 = (1.0 + d.cosW) * 0.5 / d.n;
    b1 = -(1.0 + d.cosW) / d.n;
    b2 = b0;
    a1 = -2.0 * d.cosW / d.n;
    a2 = (1.0 - d.alpha) / d.n;
    passThrough = false;
}

void BiquadSection::setLowPass (double corner, double sampleRate, double q) noexcept
{
    const auto d = designFor (corner, sampleRate, q);
    b0 = (1.0 - d.cosW) * 0.5 / d.n;
    b1 = (1.0 - d.cosW) / d.n;
    b2 = b0;
    a1 = -2.0 * d.cosW / d.n;
    a2 = (1.0 - d.alpha) / d.n;
    passThrough = false;
}

} // namespace tamberlo
