#pragma once

#include <cmath>

namespace tamberlo
{

/** One second-order filter section in transposed direct form II, computed in double.
    Default-constructed it passes its input through unchanged. */
struct BiquadSection
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
    bool passThrough = true;

    /** The section's output is rounded to float so that a chain of sections behaves like float stages. */
    float process (float input) noexcept
    {
        // A pass-through section with settled state would compute exactly its input.
        if (passThrough && std::abs (z1) + std::abs (z2) <= 0.0)
            return input;

        const double x = input;
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return (float) y;
    }

    void clearState() noexcept { z1 = z2 = 0.0; }

    /** Coefficient changes keep z1 and z2, so a moving corner does not click. */
    void setPassThrough() noexcept;
    void setHighPass (double corner, double sampleRate, double q) noexcept;
    void setLowPass (double corner, double sampleRate, double q) noexcept;
};

} // namespace tamberlo
