#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace tamberlo
{

/** The whole of tamberlo-render: parses `args` (without the program name), renders, writes the outputs and
    prints the summary to `out` and problems to `err`. Returns the exit status: 0, or 2 on any error. */
int runRenderTool (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool errIsTerminal = false);

} // namespace tamberlo
