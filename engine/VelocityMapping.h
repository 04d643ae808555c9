#pragma once

#include "EngineSettings.h"

namespace tamberlo
{

/** The MIDI velocity (1 … 127) of a hit at levelDb: its place between inLow and inHigh, bent by
    velCurve (x to the power 2^(−velCurve/50)) and spread between velMin and velMax in either order. */
int hitVelocity (float levelDb, const EngineSettings& settings) noexcept;

} // namespace tamberlo
