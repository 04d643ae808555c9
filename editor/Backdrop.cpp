/*
 * Copies the part of a parent's backdrop image that lies under a child into the child's own
 * context, so that an opaque child blits its parent's pixels instead of blending. The child's
 * position is rounded to whole device pixels, and the clip is mapped to device pixels from there.
 * Only what meets the backdrop is drawn, scaled back by 1 / scale.
 */
#include "Backdrop.h"

namespace tamberlo
{

void paintBackdrop (juce::Graphics& g, const juce::Image& backdrop, juce::Rectangle<int> boundsInParent, float scale)
{
    if (! backdrop.isValid())
        return;

    const auto device = boundsInParent.toFloat().transformedBy (juce::AffineTransform::scale (scale));
    // At scale 1.25, a child at (13, 7) lands at (16.25, 8.75), so the copy starts at device pixel
    // (16, 9).
    const juce::Point<int> source (juce::roundToInt (device.getX()), juce::roundToInt (device.getY()));
    // Only what the clip shows, as a cached layer blits.
    const auto shown = g.getClipBounds().toFloat().transformedBy (juce::AffineTransform::scale (scale))
                           .getSmallestIntegerContainer().expanded (1) + source;
    // The one-pixel expansion covers clip edges that only partly cover a device pixel.
    const auto visible = shown.getIntersection (backdrop.getBounds());
    if (visible.isEmpty())
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f); // a blit takes the opacity of the colour set last
    g.drawImageTransformed (backdrop.getClippedImage (visible),
                            juce::AffineTransform::translation ((float) (visible.getX() - source.x), (float) (visible.getY() - source.y))
                                .scaled (1.0f / scale));
}

} // namespace tamberlo
