/*
 * Checks that TriggerEngine::process makes no heap allocation and stays well-behaved under awkward
 * calls. The global operator new is replaced so that it counts allocations while a flag is set.
 * One engine is then driven through blocks of zero, odd and large lengths, through a channel
 * beyond the two it was prepared for, and through empty calls carrying test notes. The sidechain
 * is also switched on and off between blocks.
 */
#include "engine/TriggerEngine.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

using namespace tamberlo;
using namespace tamberlo::test;

// Counts every allocation made while `countingAllocations` is set, to prove the audio path makes none.
namespace
{
    bool countingAllocations = false;
    long allocations = 0;
}

// Every allocation in the test binary passes through here. A zero-byte request asks malloc for one
// byte so that a non-null pointer can be returned, and a failed malloc throws, as a replaceable
// operator new must.
void* operator new (std::size_t size)
{
    if (countingAllocations)
        ++allocations;
    if (auto* p = std::malloc (size > 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Both deletes use free() because the replaced new took its memory from malloc.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
    /** Counts what arrives without storing it, as a real-time listener must. */
    struct CountingListener : EngineListener
    {
        // The listener keeps only counts and the last offset, so it allocates nothing while
        // counting is on.
        void onMidiMessage (int offset, uint8_t, uint8_t, uint8_t) override
        {
            ++messages;
            lastOffset = offset;
        }
        void onDisplayFrame (const DisplayFrame&) override { ++frames; }
        void onHitEvent (const HitEvent&) override { ++events; }

        int messages = 0, frames = 0, events = 0, lastOffset = 0;
    };
}

TEST (RealTimeSafety, processAllocatesNothingAndSurvivesAwkwardCalls)
{
    TriggerEngine engine;
    engine.prepare (48000.0, 2);
    // Filters, matching, sidechain and compressor are all switched on so their code runs inside
    // the counted calls. The target profile gets a count of one so matching has a profile to
    // compare against.
    auto& s = engine.settings;
    s.hpf = 80.0f;
    s.lpf = 8000.0f;
    s.dynAmount = 50.0f;
    s.matchEnable = true;
    s.scEnable = true;
    s.compEnable = true;
    s.noteLength = 1000.0f;
    s.retrigger = 5.0f;
    engine.targetProfile.sum.fill (1.0f);
    engine.targetProfile.count = 1;
    engine.reset();

    const int length = 48000;
    auto left = silence (length), right = silence (length), sidechain = silence (length);
    // Forty kicks, 1200 samples apart and starting at sample 500, put hits across the whole second
    // of signal.
    for (int k = 0; k < 40; ++k)
        addKick (left, 500 + k * 1200, 48000.0, 0.5f, 60.0, 0.01);
    addNoiseBurst (right, 0, 48000.0, 0.3f, 0.5);
    addNoiseBurst (sidechain, 0, 48000.0, 0.1f, 0.5, 9);
    std::vector<float> spare (length, 1.0f);

    CountingListener listener;
    // Counting starts only after every buffer and the listener exist, so only allocations made
    // inside process are caught.
    countingAllocations = true;

    int start = 0;
    // The lengths cover zero, one, odd sizes, a block far larger than 512 and a second zero. Start
    // advances by each length, 4949 samples in all, and the 512-sample loop below carries on from
    // there.
    for (const int n : { 0, 1, 7, 512, 4096, 0, 333 })
    {
        const float* in[] { left.data() + start, right.data() + start, spare.data() };
        float* out[] { left.data() + start, right.data() + start, spare.data() };
        engine.testNoteVelocity = 100;
        engine.process (in, out, 3, sidechain.data() + start, n, listener); // one channel more than prepared
        start += n;
    }
    for (int call = 0; call < 300; ++call) // more test notes than the MIDI table holds, in empty calls
    {
        engine.testNoteVelocity = 90;
        // This call passes null buffers, no channels and no samples, yet carries a test note.
        engine.process (nullptr, nullptr, 0, nullptr, 0, listener);
    }
    for (; start + 512 <= length; start += 512)
    {
        const float* in[] { left.data() + start, right.data() + start };
        float* out[] { left.data() + start, right.data() + start };
        // Blocks starting on a multiple of 1024 pass a null sidechain, so the sidechain disappears
        // and returns every other block.
        engine.process (in, out, 2, start % 1024 == 0 ? nullptr : sidechain.data() + start, 512, listener);
    }

    countingAllocations = false;
    EXPECT_EQ (allocations, 0);
    // Over 300 events and over 256 MIDI messages show that output kept arriving through the 300
    // test notes.
    EXPECT_GT (listener.events, 300);
    EXPECT_GT (listener.messages, 256);
    EXPECT_EQ (spare[0], 0.0f); // the channel the engine was not prepared for is silenced
}
