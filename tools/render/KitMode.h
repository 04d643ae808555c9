#pragma once

#include "RenderOptions.h"

#include <ostream>

namespace tamberlo
{

/** tamberlo-render's kit mode: every --kit stem through its own plug-in, in parallel, each drum's sidechain
    mixed from the other stems and, without learn files, its target and bleed learned from the take itself.
    Writes one MIDI file and one CSV for the whole kit and prints the summary. Returns 0; throws ToolError. */
int renderKit (const RenderOptions& options, std::ostream& out, std::ostream& err, bool errIsTerminal);

} // namespace tamberlo
