/*
 * Draws badges by blitting images cached per ARGB colour and text, each rendered at the context's
 * device pixel scale. draw drops every cached image when that scale changes or the cache reaches
 * 1024 entries, then imageFor renders any missing image into the map entry it returns.
 */
#include "BadgeCache.h"

#include "Palette.h"

#include <cmath>

namespace tamberlo
{

namespace
{
    constexpr size_t maxImages = 1024; // every velocity in every marker colour fits
}

void BadgeCache::draw (juce::Graphics& g, juce::Point<float> topLeft, juce::Colour colour, const juce::String& text)
{
    const auto deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! juce::exactlyEqual (deviceScale, scale) || images.size() >= maxImages)
    {
        images.clear();
        scale = deviceScale;
    }

    // Snapped to whole device pixels, the blit stays a plain copy instead of a resampling.
    const auto x = std::round (topLeft.x * scale) / scale, y = std::round (topLeft.y * scale) / scale;
    g.drawImageTransformed (imageFor (colour, text), juce::AffineTransform::scale (1.0f / scale).translated (x, y));
}

const juce::Image& BadgeCache::imageFor (juce::Colour colour, const juce::String& text)
{
    // operator[] inserts an invalid image for a new key, and the check below renders into it.
    auto& image = images[{ colour.getARGB(), text }];

    if (! image.isValid())
    {
        // At scale 2, a 26 by 15 badge renders into a 52 by 30 image, which draw scales back by a
        // half.
        image = juce::Image (juce::Image::ARGB, (int) std::ceil (width * scale), (int) std::ceil (height * scale),
                             true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        const juce::Rectangle<float> badge (0.0f, 0.0f, width, height);
        g.setColour (colour);
        g.fillRoundedRectangle (badge, 3.0f);
        g.setColour (Palette::background);
        g.setFont (juce::FontOptions (10.5f, juce::Font::bold));
        g.drawText (text, badge, juce::Justification::centred, true);
    }

    return image;
}

} // namespace tamberlo
