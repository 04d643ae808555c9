#include "SpriteCache.h"

#include <cmath>

namespace tamberlo
{

namespace
{
    constexpr size_t maxSprites = 1024; // every velocity in every marker colour fits
}

void SpriteCache::draw (juce::Graphics& g, juce::Point<float> topLeft, const juce::String& key,
                        juce::Point<float> size, const Render& render)
{
    const auto deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! juce::exactlyEqual (deviceScale, scale) || images.size() >= maxSprites)
    {
        images.clear();
        scale = deviceScale;
    }

    auto& image = images[key];
    if (! image.isValid())
    {
        image = juce::Image (juce::Image::ARGB, std::max (1, (int) std::ceil (size.x * scale)),
                             std::max (1, (int) std::ceil (size.y * scale)), true, juce::SoftwareImageType());
        juce::Graphics sprite (image);
        sprite.addTransform (juce::AffineTransform::scale (scale));
        render (sprite);
    }

    // Snapped to whole device pixels, the blit stays a plain copy instead of a resampling.
    const auto x = std::round (topLeft.x * scale) / scale, y = std::round (topLeft.y * scale) / scale;
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale).translated (x, y));
}

} // namespace tamberlo
