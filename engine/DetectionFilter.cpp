/*
 * Sets the detection filter's four biquad sections in two pairs: sections 0 and 1 hold the
 * high-pass and sections 2 and 3 hold the low-pass. Each pair takes both Butterworth Qs, which
 * makes one fourth-order slope.
 */
#include "DetectionFilter.h"

#include <cstddef>

namespace tamberlo
{

namespace
{
    // The two section Qs of a fourth-order Butterworth response.
    constexpr double butterworthQ[] { 0.5411961, 1.30656296 };
}

void DetectionFilter::setHighPass (float corner, double sampleRate) noexcept
{
    for (std::size_t i = 0; i < 2; ++i)
    {
        // A corner at or below highPassOffBelow, such as the 20 Hz default, turns both high-pass
        // sections into pass-through instead of filtering.
        if (corner <= highPassOffBelow)
            sections[i].setPassThrough();
        else
            sections[i].setHighPass (corner, sampleRate, butterworthQ[i]);
    }
}

void DetectionFilter::setLowPass (float corner, double sampleRate) noexcept
{
    for (std::size_t i = 0; i < 2; ++i)
    {
        if (corner >= lowPassOffAbove)
            sections[i + 2].setPassThrough();
        else
            sections[i + 2].setLowPass (corner, sampleRate, butterworthQ[i]);
    }
}

void DetectionFilter::clearState() noexcept
{
    for (auto& section : sections)
        section.clearState();
}

} // namespace tamberlo
