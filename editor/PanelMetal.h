#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamberlo
{

/** A panel's brushed metal as drawPanel layers it: an opaque vertical gradient, the grain over it at an
    opacity and a faint diagonal sheen over both, everything in device pixels of one context.
    render() works out each pixel in one pass, with the lookup tables, sampling and blends that JUCE's own
    fills of the three layers use, so the pixels are the ones the fills give; three passes of JUCE's
    fillers over every pixel of every panel were most of a window's first paint. */
struct PanelMetal
{
    juce::ColourGradient base, sheen; // in device pixels
    juce::Image grain;                // at the device resolution, tiled from grainOrigin
    juce::Point<int> grainOrigin;
    juce::uint8 grainAlpha = 255;

    /** The metal over area (device pixels), an image without alpha whose top left is area's; pixels inside
        the hidden rectangles are left unset, for a caller that never shows them. */
    juce::Image render (juce::Rectangle<int> area, const juce::RectangleList<int>& hidden) const;
};

} // namespace tamberlo
