/*
 * Looks up a kit drum in the kitDrums table by exact name, and joins all the drum names with
 * commas for messages.
 */
#include "KitDrums.h"

namespace tamberlo
{

const KitDrum* findKitDrum (const juce::String& name)
{
    for (const auto& drum : kitDrums)
        if (name == drum.name)
            return &drum;
    return nullptr;
}

juce::String kitDrumNames()
{
    juce::StringArray names;
    for (const auto& drum : kitDrums)
        names.add (drum.name);
    return names.joinIntoString (", ");
}

} // namespace tamberlo
