/*
 * Sizes the cells from the component count and the column count, then places component i at column
 * i % columns and row i / columns.
 */
#include "LayoutGrid.h"

namespace tamberlo
{

void layoutGrid (const std::vector<juce::Component*>& components, int columns, juce::Rectangle<int> area)
{
    if (components.empty() || columns <= 0)
        return;

    const auto count = (int) components.size();
    // Ceiling division: 5 components in 2 columns need 3 rows.
    const auto rows = (count + columns - 1) / columns;
    const auto cellWidth = std::max (area.getWidth() / columns, 0);
    const auto cellHeight = std::max (area.getHeight() / std::max (rows, 1), 0);

    for (int i = 0; i < count; ++i)
        components[(size_t) i]->setBounds (area.getX() + (i % columns) * cellWidth,
                                           area.getY() + (i / columns) * cellHeight, cellWidth, cellHeight);
}

} // namespace tamberlo
