#include "CachedLayer.h"

#include <cmath>

namespace tamberlo
{

void CachedLayer::paint (juce::Graphics& g, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (area.getWidth() != cachedArea.getWidth() || area.getHeight() != cachedArea.getHeight()
        || ! juce::exactlyEqual (scale, cachedScale) || ! image.isValid())
    {
        // Rendered at the device resolution, so a scaled editor stays sharp.
        image = juce::Image (juce::Image::ARGB, (int) std::ceil ((float) area.getWidth() * scale),
                             (int) std::ceil ((float) area.getHeight() * scale), true, juce::SoftwareImageType());
        juce::Graphics layer (image);
        layer.addTransform (juce::AffineTransform::scale (scale));
        draw (layer, area.withZeroOrigin().toFloat());
        cachedArea = area;
        cachedScale = scale;
    }

    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale)
                                       .translated ((float) area.getX(), (float) area.getY()));
}

} // namespace tamberlo
