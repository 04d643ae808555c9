/*
 * Small conversions shared by the displays: gain to dB, velocity to colour, alpha to a byte, and
 * the link's sample rate and frame length with fallbacks for unusable values.
 */
#include "DisplayHelpers.h"

#include "Palette.h"
#include "processor/EditorLink.h"

#include <cmath>

namespace tamberlo
{

float gainToDb (float gain) noexcept
{
    // A gain of 0.5 gives about -6 dB, and any gain at or below 1e-5 floors at -100.
    return gain > 0.0f ? std::max (20.0f * std::log10 (gain), -100.0f) : -100.0f;
}

juce::Colour velocityColour (int velocity) noexcept
{
    const auto v = juce::jlimit (0.0f, 1.0f, (float) velocity / 127.0f);

    if (v < 0.5f)
        return Palette::teal.interpolatedWith (Palette::yellow, 2.0f * v);

    return Palette::yellow.interpolatedWith (Palette::red, 2.0f * (v - 0.5f));
}

juce::uint8 alphaByte (float alpha) noexcept
{
    // The negated test also sends NaN to 0.
    if (! (alpha > 0.0f))
        return 0;

    if (alpha >= 1.0f)
        return 255;

    return (juce::uint8) juce::roundToInt (alpha * 255.0f);
}

double displaySampleRate (const EditorLink& link) noexcept
{
    const auto rate = link.getSampleRate();
    return std::isfinite (rate) && rate > 0.0 ? rate : 48000.0;
}

int displaySamplesPerFrame (const EditorLink& link) noexcept
{
    const auto samples = link.getSamplesPerFrame();
    return samples > 0 ? samples : 64;
}

} // namespace tamberlo
