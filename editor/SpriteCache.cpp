/*
 * Caches small rendered images under 64-bit keys the caller chooses, all at one device pixel
 * scale. get renders a missing key once and returns the stored image after that.
 */
#include "SpriteCache.h"

#include <cmath>

namespace tamberlo
{

namespace
{
    constexpr size_t maxSprites = 2048; // every badge, cross, dashed line and label of a busy display fits
}

const juce::Image& SpriteCache::get (uint64_t key, juce::Point<float> size, float scale, const Render& render)
{
    // A scale change, or reaching 2048 images, empties the whole map rather than evicting single
    // entries. The returned reference stays valid until such a clear.
    if (! juce::exactlyEqual (scale, cachedScale) || images.size() >= maxSprites)
    {
        images.clear();
        cachedScale = scale;
    }

    auto& image = images[key];
    if (! image.isValid())
    {
        // The size is rounded up to whole device pixels, at least 1 each way. For example, 10.2 x
        // 4 at scale 1.5 gives 16 x 6.
        image = juce::Image (juce::Image::ARGB, std::max (1, (int) std::ceil (size.x * scale)),
                             std::max (1, (int) std::ceil (size.y * scale)), true, juce::SoftwareImageType());
        juce::Graphics sprite (image);
        sprite.addTransform (juce::AffineTransform::scale (scale));
        render (sprite);
    }

    return image;
}

} // namespace tamberlo
