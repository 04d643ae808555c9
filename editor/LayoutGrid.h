#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace tamberlo
{

/** Places components row by row in equal cells of area (integer division: the remainder stays empty
    at the right and bottom edges). */
void layoutGrid (const std::vector<juce::Component*>& components, int columns, juce::Rectangle<int> area);

} // namespace tamberlo
