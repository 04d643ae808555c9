#pragma once

#include "EngineListener.h"

#include <array>
#include <cstdint>

namespace tamberlo
{

/** One MIDI message waiting for its sample. */
struct MidiSlot
{
    int64_t time = 0;
    uint8_t status = 0, data1 = 0, data2 = 0;
    bool active = false;

    int64_t noteOnTime = 0;  // for a note-off: when its own note-on is due
    uint64_t sequence = 0;   // scheduling order, to deliver equal keys in the order they were made
};

/** The engine's fixed table of scheduled note-ons and note-offs and their delivery per process call. */
class MidiScheduler
{
public:
    static constexpr int numSlots = 256;

    /** Queues a note-on at time and its note-off lengthSamples later. A note-off of the same note that is
        still pending later than time is pulled forward to time, so a sounding note ends where the new one
        starts, but never to or before its own note-on. A message that finds the table full is lost. */
    void scheduleNote (int64_t time, int velocity, int note, int channel, int64_t lengthSamples) noexcept;

    /** Sends every message due before callStart + numSamples, by time, then note-off before note-on,
        then scheduling order; overdue messages go out at offset 0. */
    void deliver (int64_t callStart, int numSamples, EngineListener& listener) noexcept;

    /** Forgets every pending message (notes already on are not ended). */
    void clear() noexcept;

    const std::array<MidiSlot, numSlots>& getSlots() const noexcept { return slots; }

private:
    bool add (const MidiSlot& message) noexcept;

    std::array<MidiSlot, numSlots> slots {};
    std::array<uint16_t, numSlots> dueOrder {};
    uint64_t nextSequence = 0;
};

} // namespace tamberlo
