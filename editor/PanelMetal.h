#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamberlo
{

/** A panel's brushed metal as drawPanel layers it: an opaque vertical gradient, the grain over it at an
    opacity and a faint diagonal sheen over both, everything in device pixels of one context.
    render() works out each pixel in one pass, with the lookup tables, sampling and blend arithmetic of
    JUCE's own fills of the three layers, so the pixels are the ones those fills give; three passes of
    JUCE's fillers over every pixel of every panel were most of a window's first paint. */
struct PanelMetal
{
    /** The grain texture (premultiplied, at the device resolution) as it blends at an opacity, for render():
        an image without alpha holding the texture's colours in its top half and their alphas in its lower. */
    static juce::Image prepareGrain (const juce::Image& texture, juce::uint8 opacity);

    juce::ColourGradient base, sheen; // in device pixels, as JUCE's fills place them
    juce::Image grain;                // from prepareGrain, tiled from grainOrigin
    juce::Point<int> grainOrigin;

    /** The metal over area (device pixels), an image without alpha whose top left is area's; pixels inside
        the hidden rectangles are left unset, for a caller that never shows them. */
    juce::Image render (juce::Rectangle<int> area, const juce::RectangleList<int>& hidden) const;
};

} // namespace tamberlo
