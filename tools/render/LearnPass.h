#pragma once

#include "HostRunner.h"

namespace tamberlo
{

/** Plays `material` (with its sidechain, if any) with LEARN HIT (target) or LEARN BLEED held on, as a user
    does with the window's buttons, and lets go of the button after. */
HitCounts learnFrom (TamberloProcessor& processor, HostRunner& runner, AudioFile& material, LearnMode mode,
                     AudioFile* sidechain = nullptr);

} // namespace tamberlo
