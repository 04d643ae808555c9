#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <utility>

namespace tamberlo
{

/** Hit-marker badges (a rounded plate in a colour with a dark bold label) rendered once per colour, text and
    pixel scale. The waveform may show hundreds of markers and repaints every tick, so it blits them. */
class BadgeCache
{
public:
    static constexpr float width = 26.0f, height = 15.0f;

    /** Draws the badge with its top-left corner at the nearest device pixel to topLeft. */
    void draw (juce::Graphics& g, juce::Point<float> topLeft, juce::Colour colour, const juce::String& text);

private:
    const juce::Image& imageFor (juce::Colour colour, const juce::String& text);

    std::map<std::pair<juce::uint32, juce::String>, juce::Image> images;
    float scale = 0.0f;
};

} // namespace tamberlo
