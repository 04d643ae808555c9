#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace tamberlo
{

/** The first milliseconds of the loudest learned hit of a drum, from its located start: how this drum's
    stroke begins and grows into its body. A fixed buffer, so that it is copied and kept as the learned
    hits are; empty (length 0) until a hit is learned in Precise. */
struct AttackTemplate
{
    static constexpr int32_t capacity = 1536;  // 8 ms at 192 kHz

    std::array<float, capacity> samples {};
    int32_t length = 0;
    double sampleRate = 0.0;   // the rate it was learned at; another rate's template is not used
    float levelDb = -120.0f;   // the learned hit's level: a louder hit replaces it

    /** Whether it holds an attack learned at this rate. */
    bool usableAt (double rate) const noexcept { return length > 0 && std::abs (sampleRate - rate) <= 0.5; }
};

} // namespace tamberlo
