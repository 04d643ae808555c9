#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace tamberlo
{

/** A drawing that depends only on the size of what it covers (a display's glass, its bezel), rendered once
    per size and pixel scale and then blitted, so that a repaint every tick skips its gradients. */
class CachedLayer
{
public:
    using Draw = std::function<void (juce::Graphics&, juce::Rectangle<float>)>;

    /** A drawn part of the layer: a window on its image and where it lies, in device pixels of the image.
        An opaque piece is an image without alpha, copied rather than blended. */
    struct Piece
    {
        juce::Image image;
        juce::Rectangle<int> area;
        bool opaque = false;
    };

    /** How a drawing covers the area: in parts (an overlay or a panel, blitted piece by piece, its opaque
        parts copied), all of it with opaque paint (a background, copied whole), or in parts that its owner
        composes from getImage itself (never painted by the layer: no pieces are looked for). */
    enum class Coverage { sparse, opaque, composedByOwner };

    /** A layer with a shared name draws the same at a size and scale wherever it is used: its image is
        kept for the whole process (for the two scales used last), so a window opened again blits it. */
    explicit CachedLayer (Draw drawToCache, Coverage coverageToUse = Coverage::sparse, juce::String sharedNameToUse = {})
        : draw (std::move (drawToCache)), coverage (coverageToUse), sharedName (std::move (sharedNameToUse)) {}

    /** Forgets every shared image, as if no window had been open in this process. */
    static void releaseSharedImages();

    /** A picture at a device pixel scale that any window of the process may reuse, kept like a shared
        layer's image: made on first use, forgotten with the shared images. The name says all it depends on
        besides the scale. */
    static juce::Image getSharedImage (const juce::String& name, float scale, const std::function<juce::Image()>& make);

    /** Makes the next paint draw the layer again, for a change the area and scale do not show. */
    void invalidate() noexcept { image = {}; }

    /** Paints the layer over area, re-rendering it only when the area or the pixel scale changed. */
    void paint (juce::Graphics& g, juce::Rectangle<int> area);

    /** The layer rendered for an area of this size at a device pixel scale (re-rendered only when either
        changed), for a caller that composes its own picture on it; invalid for an empty area. */
    const juce::Image& getImage (juce::Rectangle<int> area, float scale);

    /** The drawn parts of the image that getImage last gave. */
    const std::vector<Piece>& getPieces() const noexcept { return pieces; }

private:
    void render (juce::Rectangle<int> area, float scale);

    Draw draw;
    Coverage coverage;
    juce::String sharedName;
    juce::Image image;
    std::vector<Piece> pieces;
    juce::Rectangle<int> cachedArea;
    float cachedScale = 0.0f;
};

} // namespace tamberlo
