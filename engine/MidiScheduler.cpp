/*
 * Holds scheduled MIDI note-ons and note-offs in a fixed table and hands the due ones to an
 * EngineListener on each process call. scheduleNote first pulls any later pending note-off of the
 * same note and channel back to the new start, though never to or before that note-off's own
 * note-on, then adds the new pair. add takes the first free slot and stamps a rising sequence
 * number. deliver collects the due slots in dueOrder, sorts them, frees each one and reports its
 * offset within the block.
 */
#include "MidiScheduler.h"

#include <algorithm>

namespace tamberlo
{

namespace
{
    // Status high nibbles; the 0-based channel is ORed into the low nibble.
    constexpr uint8_t noteOff = 0x80, noteOn = 0x90;
}

void MidiScheduler::scheduleNote (int64_t time, int velocity, int note, int channel, int64_t lengthSamples) noexcept
{
    const auto ch = (uint8_t) (std::clamp (channel, 1, 16) - 1);
    const auto n = (uint8_t) std::clamp (note, 0, 127);
    // Velocity at least 1, since a note-on with velocity 0 is read as a note-off.
    const auto v = (uint8_t) std::clamp (velocity, 1, 127);

    for (auto& slot : slots)
    {
        if (slot.active && slot.status == (noteOff | ch) && slot.data1 == n && slot.time > time)
        {
            // Pulling a note-off to or before a note-on that is itself still pending would send the
            // note-off first and leave that note hanging in the receiving instrument.
            slot.time = std::max (time, slot.noteOnTime + 1);
        }
    }

    add ({ time, (uint8_t) (noteOn | ch), n, v, true, time, 0 });
    // At least one sample long, so the note-off always follows its note-on.
    add ({ time + std::max (lengthSamples, (int64_t) 1), (uint8_t) (noteOff | ch), n, 0, true, time, 0 });
}

bool MidiScheduler::add (const MidiSlot& message) noexcept
{
    for (auto& slot : slots)
    {
        if (! slot.active)
        {
            slot = message;
            slot.sequence = nextSequence++;
            return true;
        }
    }
    return false;
}

void MidiScheduler::deliver (int64_t callStart, int numSamples, EngineListener& listener) noexcept
{
    // A negative numSamples counts as zero, so only overdue messages are sent.
    const int64_t end = callStart + std::max (numSamples, 0);

    int numDue = 0;
    for (int i = 0; i < numSlots; ++i)
        if (slots[(size_t) i].active && slots[(size_t) i].time < end)
            dueOrder[(size_t) numDue++] = (uint16_t) i;

    if (numDue == 0)
        return;

    std::sort (dueOrder.begin(), dueOrder.begin() + numDue, [this] (uint16_t a, uint16_t b)
    {
        const auto& x = slots[a];
        const auto& y = slots[b];
        if (x.time != y.time)
            return x.time < y.time;
        // The high nibble is 8 for note-off and 9 for note-on, so at equal times note-offs go
        // first.
        if ((x.status >> 4) != (y.status >> 4))
            return (x.status >> 4) < (y.status >> 4);
        return x.sequence < y.sequence;
    });

    for (int i = 0; i < numDue; ++i)
    {
        auto& slot = slots[dueOrder[(size_t) i]];
        // Freed before the callback, so the slot is already reusable if the listener schedules
        // again.
        slot.active = false;
        listener.onMidiMessage ((int) std::max (slot.time - callStart, (int64_t) 0), slot.status, slot.data1, slot.data2);
    }
}

void MidiScheduler::clear() noexcept
{
    for (auto& slot : slots)
        slot.active = false;
}

} // namespace tamberlo
