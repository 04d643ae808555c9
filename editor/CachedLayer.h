#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace tamberlo
{

/** A drawing that depends only on the size of what it covers (a display's glass, its bezel), rendered once
    per size and pixel scale and then blitted, so that a repaint every tick skips its gradients. */
class CachedLayer
{
public:
    using Draw = std::function<void (juce::Graphics&, juce::Rectangle<float>)>;

    explicit CachedLayer (Draw drawToCache) : draw (std::move (drawToCache)) {}

    /** Paints the layer over area, re-rendering it only when the area or the pixel scale changed. */
    void paint (juce::Graphics& g, juce::Rectangle<int> area);

private:
    Draw draw;
    juce::Image image;
    juce::Rectangle<int> cachedArea;
    float cachedScale = 0.0f;
};

} // namespace tamberlo
