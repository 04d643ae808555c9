#pragma once

#include "BiquadSection.h"

#include <array>

namespace tamberlo
{

/** Fourth-order Butterworth high-pass followed by a fourth-order Butterworth low-pass, each half
    pass-through when its corner sits at the edge of the audio band. */
class DetectionFilter
{
public:
    /** At or below this the high-pass is off; at or above lowPassOffAbove the low-pass is off. */
    static constexpr float highPassOffBelow = 20.5f;
    static constexpr float lowPassOffAbove = 19999.0f;

    void setHighPass (float corner, double sampleRate) noexcept;
    void setLowPass (float corner, double sampleRate) noexcept;

    float process (float x) noexcept
    {
        for (auto& section : sections)
            x = section.process (x);
        return x;
    }

    void clearState() noexcept;

    const std::array<BiquadSection, 4>& getSections() const noexcept { return sections; }

private:
    // Two high-pass sections, then two low-pass sections.
    std::array<BiquadSection, 4> sections;
};

} // namespace tamberlo
