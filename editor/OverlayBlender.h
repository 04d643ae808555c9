#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tamberlo
{

/** A translucent overlay (premultiplied ARGB) prepared for blending over opaque pictures of its size again
    and again: the arithmetic of JUCE's blend of a premultiplied pixel onto an RGB one, run along whole
    rows and only where the overlay has paint. A picture that changes under a fixed glass every tick then
    costs a pass over its bytes instead of a blend per pixel; the pixels are the ones JUCE would give. */
class OverlayBlender
{
public:
    /** Takes the overlay's pixels; a later change to the overlay's image is not seen until prepared again. */
    void prepare (const juce::Image& overlay);

    /** True when prepared from this very image (the same pixel data). */
    bool isPreparedFor (const juce::Image& overlay) const noexcept;

    /** Rows of destination, an RGB image of the overlay's size, become the overlay over the rows of source,
        another RGB image as wide, whose first row is the row sourceTop of the destination. */
    void blend (const juce::Image& source, int sourceTop, juce::Image& destination, juce::Range<int> rows) const;

private:
    juce::Image prepared;                       // kept, so its pixel data is not reused for another image
    int width = 0, height = 0;
    /** A row's bytes where the overlay has paint: its premultiplied colour laid out as RGB bytes, and its
        alpha for every one of those bytes, both from offset in the tables. */
    struct Run
    {
        juce::Range<int> bytes;
        size_t offset;
    };

    std::vector<juce::uint8> colour, alpha;
    std::vector<std::vector<Run>> runs; // per row
};

} // namespace tamberlo
