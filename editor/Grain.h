#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamberlo
{

/** The brushed-metal grain's tile in logical pixels. */
constexpr int grainWidth = 512, grainHeight = 256;

/** The brushed-metal grain made directly at a device pixel scale: an ARGB tile of round (512 x scale) by
    round (256 x scale) device pixels that covers what the 512 x 256 grain covers in logical pixels, so it
    tiles with the same period and needs no resampling. Its rows, their waves and scratches are the
    grain's at every scale (each device row takes the row it lies in, the waves are worked out for every
    device column), and each device pixel takes the fine noise of the logical pixel it lies in. At scale 1
    it is the grain itself. */
juce::Image makeGrain (float scale);

} // namespace tamberlo
