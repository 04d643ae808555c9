#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>

namespace tamberlo
{

/** Small drawings (hit-marker badges) rendered once per key and pixel scale, then blitted.
    The waveform may show hundreds of markers and repaints every tick. */
class SpriteCache
{
public:
    using Render = std::function<void (juce::Graphics&)>;

    /** Draws the sprite named key, of the given size, with its top-left corner at the device pixel nearest
        to topLeft; render paints it in sprite coordinates the first time the key is seen. */
    void draw (juce::Graphics& g, juce::Point<float> topLeft, const juce::String& key,
               juce::Point<float> size, const Render& render);

private:
    std::map<juce::String, juce::Image> images;
    float scale = 0.0f;
};

} // namespace tamberlo
