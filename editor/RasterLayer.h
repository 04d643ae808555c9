#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tamberlo
{

/** A picture at the device resolution that the waveform composes with its own loops and then blits once.
    The waveform repaints every tick with hundreds of markers and four traces that have an edge crossing per
    pixel column; drawn through the graphics context, the path edge tables and the per-call set-up of every
    small blit cost several times the pixels themselves.
    Fills are the exact area under each piecewise-linear trace, so they look like the path fills they
    replace at any scale; lines are antialiased by their distance to the polyline (round joins, butt ends).
    All positions are in the owner's logical pixels; a clip in logical pixels limits every operation. */
class RasterLayer
{
public:
    /** Starts a new picture over area at the given device pixel scale, as a copy of background when that
        has the layer's device size, or transparent. Reallocates only when the area or the scale changed. */
    void begin (juce::Rectangle<int> area, float scale, const juce::Image& background);

    /** Limits the following operations to r (whole logical pixels), or to the whole layer again. */
    void clipTo (juce::Rectangle<int> r);
    void resetClip();

    /** An antialiased rectangle. */
    void fillRect (juce::Rectangle<float> r, juce::Colour colour);

    /** Fills between a trace and a horizontal baseline: the polyline runs through (x0 + i, ys[i]) for every
        i, then on to (endX, baseline); a non-finite y lies on the baseline. The trace is clamped to the
        baseline's side given by downwards (true: the baseline lies below the trace). */
    void fillToBaseline (const std::vector<float>& ys, float x0, float endX, float baseline, bool downwards,
                         juce::Colour colour);
    /** The same with a vertical gradient. */
    void fillToBaseline (const std::vector<float>& ys, float x0, float endX, float baseline, bool downwards,
                         const juce::ColourGradient& verticalGradient);

    /** Strokes the polyline through (x0 + i, ys[i]); a non-finite y is a gap that ends one line and
        starts the next. */
    void strokeTrace (const std::vector<float>& ys, float x0, float thickness, juce::Colour colour);

    /** Composites an image made at this layer's scale (a sprite) with its top-left corner at the device
        pixel nearest to topLeft. */
    void drawImage (const juce::Image& sprite, juce::Point<float> topLeft);

    /** Blits the picture at its area, on whole device pixels. */
    void paint (juce::Graphics& g) const;

    float getScale() const noexcept { return scale; }

private:
    struct Shade;
    void fill (const std::vector<float>& ys, float x0, float endX, float baseline, bool downwards, const Shade& shade);
    void strokeSegment (juce::Point<float> a, juce::Point<float> b, float halfWidth, bool buttStart, bool buttEnd);
    void compositeStroke (juce::Colour colour);
    juce::Point<float> toDevice (float x, float y) const noexcept;

    juce::Image image;
    juce::Rectangle<int> area, clip; // clip in device pixels of the image
    float scale = 1.0f;

    // Scratch sized with the layer: a fill's rows and columns, and a stroke's per-pixel share (left at zero),
    // stored column after column since a line is drawn and composed a column at a time.
    std::vector<float> partial, fullFrom, columnShares;
    std::vector<uint8_t> coverage;
    std::vector<size_t> columnOffsets;
    std::vector<int> columnTop, columnSolid, strokeTop, strokeBottom, rowStarts, startOrder, active;
    std::vector<uint16_t> weights;
    std::vector<juce::PixelARGB> rowColours;
    juce::Range<int> strokeColumns; // the columns the stroke being drawn has reached
};

} // namespace tamberlo
