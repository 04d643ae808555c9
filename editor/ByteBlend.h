#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamberlo
{

/** PixelRGB::blend of premultiplied pixels, byte by byte: colour + source * (256 - alpha) / 256, at most 255,
    into destination. Written over plain bytes so that the compiler can blend many at once. */
inline void blendBytes (const juce::uint8* __restrict source, juce::uint8* __restrict destination,
                        const juce::uint8* __restrict colour, const juce::uint8* __restrict alpha, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto kept = (juce::uint16) ((juce::uint16) (source[i] * (juce::uint16) (256 - alpha[i])) >> 8);
        const auto sum = (juce::uint16) (colour[i] + kept);
        destination[i] = (juce::uint8) (sum > 255 ? 255 : sum);
    }
}

} // namespace tamberlo
