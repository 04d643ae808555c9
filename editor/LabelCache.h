#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>

namespace tamberlo
{

/** Shaped one-line labels of one font and box size, kept for reuse. The waveform draws hundreds of small
    badges per paint from a few hundred distinct texts; shaping each again would dominate the paint. */
class LabelCache
{
public:
    LabelCache (juce::Font font, juce::Point<float> boxSize, juce::Justification justification);

    /** Draws text in a box of the cache's size at topLeft, as drawText with ellipsis would. */
    void draw (juce::Graphics& g, const juce::String& text, juce::Point<float> topLeft);

private:
    juce::Font font;
    juce::Point<float> boxSize;
    juce::Justification justification;
    std::map<juce::String, juce::GlyphArrangement> labels;
};

} // namespace tamberlo
