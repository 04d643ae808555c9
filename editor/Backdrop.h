#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace tamberlo
{

/** The picture a parent paints under its children, at a device pixel scale, from the parent's origin
    (invalid while it has none): a child that is opaque over it copies its part instead of blending. */
using Backdrop = std::function<const juce::Image& (float scale)>;

/** Copies the part of a parent's backdrop under a child placed at boundsInParent into g, the child's own
    context at a device pixel scale, where g's clip shows it. The image lies on whole device pixels from the
    parent's origin, and a blit of the child's lands on the device pixel nearest its position: the copy
    starts there, so that the child shows the pixels the parent would. */
void paintBackdrop (juce::Graphics& g, const juce::Image& backdrop, juce::Rectangle<int> boundsInParent, float scale);

} // namespace tamberlo
