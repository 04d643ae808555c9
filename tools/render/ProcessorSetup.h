#pragma once

#include "RenderOptions.h"

#include "processor/TamberloProcessor.h"

namespace tamberlo
{

/** The settings a user gives on the command line, applied the way a host or the editor would.
    Each throws ToolError with what would have been valid. */
void selectProgram (TamberloProcessor& processor, const juce::String& indexOrName);
void loadState (TamberloProcessor& processor, const juce::File& file);
void applySetting (TamberloProcessor& processor, const RenderOptions::Setting& setting);

} // namespace tamberlo
