#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace tamberlo
{

/** Small drawings (hit-marker badges, crosses, dashed lines, labels) rendered once per key and device pixel
    scale, then composed by the caller. The waveform may show hundreds of markers and repaints every tick. */
class SpriteCache
{
public:
    using Render = std::function<void (juce::Graphics&)>;

    /** The sprite named key, of the given logical size, rendered at the device pixel scale; render paints it
        in sprite coordinates the first time the key is seen at this scale. The caller packs into the key
        everything the drawing depends on. */
    const juce::Image& get (uint64_t key, juce::Point<float> size, float scale, const Render& render);

private:
    std::unordered_map<uint64_t, juce::Image> images;
    float cachedScale = 0.0f;
};

} // namespace tamberlo
