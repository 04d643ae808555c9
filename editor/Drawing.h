#pragma once

#include "Palette.h"

namespace tamberlo
{

/** The colour with its alpha replaced by an 8-bit value, as the recipes give most of their alphas. */
inline juce::Colour withAlphaByte (juce::Colour colour, int alpha)
{
    return colour.withAlpha ((juce::uint8) alpha);
}

/** The square bounding a circle, for fillEllipse and drawEllipse. */
inline juce::Rectangle<float> circleArea (juce::Point<float> centre, float radius)
{
    return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
}

/** Bold default sans-serif at a pixel height, with a kerning factor. */
juce::Font boldFont (float height, float kerning);

/** The brushed-metal grain at 1x (512 x 256, built once per process): makeGrain's tile at scale 1. The
    editor paints with the tile made for its device pixel scale (see setGrainFill). */
const juce::Image& noiseTexture();

/** Makes the grain g's fill: the grain tiled from an anchor at an opacity, as setTiledImageFill would, from
    a tile made at g's device pixel scale (kept with CachedLayer's shared images), so nothing is resampled. */
void setGrainFill (juce::Graphics& g, juce::Point<int> anchor, float opacity);

/** Brushed-metal panel: gradient, tiled grain and a faint diagonal sheen, clipped to rounded corners. The
    hidden rectangles are ones the caller keeps g off: the metal need not be worked out there. */
void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour baseColour, float cornerRadius,
                const juce::RectangleList<int>& hidden = {});

/** Recessed slot with an inner top shadow and a lit bottom lip. */
void drawWell (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

/** The corner radius of the small displays' screens (match, hit info, velocity curve). */
constexpr float displayCornerRadius = 4.0f;

/** The whole-pixel part of a rounded rectangle that lies inside its corners: what a fill of it covers fully. */
juce::RectangleList<int> roundedInterior (juce::Rectangle<int> area, float cornerRadius);

/** Dark display glass with scan lines; displays paint their contents over it. It covers
    roundedInterior (area, cornerRadius) with opaque paint. */
void drawScreen (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

/** Inner shadows, sheen and bezel painted over a display's children. */
void drawGlassOverlay (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius);

/** Round LED centred in area; lit LEDs glow, dark ones show a dim half-saturated lens. */
void drawLed (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool isOn);

/** Slotted screw head; the slot angle follows from the position so every screw looks different but stable. */
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius);

/** Whole-window background with the 46 px header band and its coral rule; hidden as for drawPanel. */
void drawHeaderBackground (juce::Graphics& g, juce::Rectangle<int> area, const juce::RectangleList<int>& hidden = {});

} // namespace tamberlo
