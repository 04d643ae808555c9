#pragma once

#include "Telemetry.h"

#include <cstdint>

namespace tamberlo
{

/** How the engine reports, synchronously on the audio thread: implementations must not block or allocate. */
class EngineListener
{
public:
    virtual ~EngineListener() = default;

    /** sampleOffset is relative to the start of the current process call. */
    virtual void onMidiMessage (int sampleOffset, uint8_t status, uint8_t data1, uint8_t data2) = 0;
    virtual void onDisplayFrame (const DisplayFrame& frame) = 0;
    virtual void onHitEvent (const HitEvent& event) = 0;
};

} // namespace tamberlo
