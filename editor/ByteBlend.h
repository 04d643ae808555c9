#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamberlo
{

/** PixelRGB::blend of a premultiplied pixel, for one byte: colour + under * (256 - alpha) / 256, at most 255. */
inline juce::uint8 blendByte (juce::uint8 under, juce::uint8 colour, juce::uint8 alpha) noexcept
{
    const auto kept = (juce::uint16) ((juce::uint16) (under * (juce::uint16) (256 - alpha)) >> 8);
    const auto sum = (juce::uint16) (colour + kept);
    return (juce::uint8) (sum > 255 ? 255 : sum);
}

/** Premultiplied colours blended over source into destination, byte by byte. Written over plain bytes so
    that the compiler can blend many at once. */
inline void blendBytes (const juce::uint8* __restrict source, juce::uint8* __restrict destination,
                        const juce::uint8* __restrict colour, const juce::uint8* __restrict alpha, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        destination[i] = blendByte (source[i], colour[i], alpha[i]);
}

/** blendBytes twice in one pass: the first colours over source, then the second colours over that. */
inline void blendBytesTwice (const juce::uint8* __restrict source, juce::uint8* __restrict destination,
                             const juce::uint8* __restrict firstColour, const juce::uint8* __restrict firstAlpha,
                             const juce::uint8* __restrict secondColour, const juce::uint8* __restrict secondAlpha,
                             int count) noexcept
{
    for (int i = 0; i < count; ++i)
        destination[i] = blendByte (blendByte (source[i], firstColour[i], firstAlpha[i]), secondColour[i], secondAlpha[i]);
}

} // namespace tamberlo
