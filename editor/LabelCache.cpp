/*
 * Shapes each distinct text once, curtailing it with an ellipsis to the box width and justifying
 * it within the box, then redraws the stored glyphs translated to each requested position.
 */
#include "LabelCache.h"

namespace tamberlo
{

LabelCache::LabelCache (juce::Font f, juce::Point<float> size, juce::Justification j)
    : font (std::move (f)), boxSize (size), justification (j)
{
}

void LabelCache::draw (juce::Graphics& g, const juce::String& text, juce::Point<float> topLeft)
{
    auto found = labels.find (text);

    if (found == labels.end())
    {
        juce::GlyphArrangement arrangement;
        arrangement.addCurtailedLineOfText (font, text, 0.0f, 0.0f, boxSize.x, true);
        arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), 0.0f, 0.0f, boxSize.x, boxSize.y, justification);
        // Entries are never removed, so the map grows by one for each new distinct text.
        found = labels.emplace (text, std::move (arrangement)).first;
    }

    found->second.draw (g, juce::AffineTransform::translation (topLeft));
}

} // namespace tamberlo
