#include "EngineHarness.h"

#include "engine/MidiScheduler.h"
#include "engine/VelocityMapping.h"

#include <gtest/gtest.h>

#include <map>

using namespace tamberlo;
using namespace tamberlo::test;

TEST (Velocity, levelsMapThroughTheInputRangeAndCurveOntoTheVelocityLimits)
{
    struct Case { float levelDb; float inLow, inHigh; int velMin, velMax; float curve; int expected; };
    const Case cases[] {
        { -23.0f, -40, -6, 1, 127, 0, 64 },      // halfway: round (0.5·126 + 1)
        { -6.0f, -40, -6, 1, 127, 0, 127 },
        { 0.0f, -40, -6, 1, 127, 0, 127 },
        { -40.0f, -40, -6, 1, 127, 0, 1 },
        { -90.0f, -40, -6, 1, 127, 0, 1 },
        { -23.0f, -40, -6, 100, 20, 0, 60 },     // swapped limits behave as 20 … 100
        { -40.0f, -40, -6, 100, 20, 0, 20 },
        { -6.0f, -40, -6, 100, 20, 0, 100 },
        { -20.0f, -20, -20.05f, 10, 90, 0, 90 }, // an empty input range switches at inHigh
        { -20.1f, -20, -20.05f, 10, 90, 0, 10 },
        { -31.5f, -40, -6, 1, 127, 50, 64 },     // x = 0.25, square root: 0.5
        { -23.0f, -40, -6, 1, 127, -50, 33 },    // x = 0.5, square: 32.5 rounds away from zero
        { -37.875f, -40, -6, 1, 127, 100, 64 },  // x = 1/16, fourth root: 0.5
        { -23.0f, -40, -6, 1, 127, -100, 9 },    // x = 0.5, fourth power: 8.875
        { -23.0f, -40, -6, -5, 300, 0, 64 },     // limits outside 1 … 127 are clamped
    };

    for (const auto c : cases)
    {
        EngineSettings s;
        s.inLow = c.inLow;
        s.inHigh = c.inHigh;
        s.velMin = c.velMin;
        s.velMax = c.velMax;
        s.velCurve = c.curve;
        EXPECT_EQ (hitVelocity (c.levelDb, s), c.expected)
            << c.levelDb << " dB, range " << c.inLow << "…" << c.inHigh << ", limits " << c.velMin << "/" << c.velMax
            << ", curve " << c.curve;
    }
}

namespace
{
    /** Follows the notes a receiving instrument would hold; a note-off for a silent note is a fault. */
    struct Receiver
    {
        std::map<int, int> sounding;
        int strayNoteOffs = 0;

        void play (const std::vector<RecordingListener::Midi>& messages)
        {
            for (const auto& m : messages)
            {
                auto& count = sounding[(m.status & 0x0f) * 128 + m.data1];
                if (m.isNoteOn())
                    ++count;
                else if (count == 0)
                    ++strayNoteOffs;
                else
                    --count;
            }
        }

        int stuckNotes() const
        {
            int stuck = 0;
            for (const auto& [key, count] : sounding)
                stuck += count;
            return stuck;
        }
    };

    Signal clicksAt (std::initializer_list<int> positions, int length)
    {
        auto signal = silence (length);
        for (const int p : positions)
            addClick (signal, p, 0.1f);
        return signal;
    }
}

TEST (MidiNotes, aNoteCarriesTheSettingsAndEndsAfterTheNoteLength)
{
    EngineRig rig;
    auto& s = rig.engine.settings;
    s.note = 38;
    s.channel = 2;
    s.noteLength = 100.0f;
    rig.run (clicksAt ({ 1000 }, 12000));

    ASSERT_EQ (rig.listener.midi.size(), 2u);
    const auto on = rig.listener.midi[0], off = rig.listener.midi[1];
    EXPECT_EQ (on.status, 0x91);
    EXPECT_EQ (on.data1, 38);
    EXPECT_EQ (on.data2, rig.listener.events[0].velocity);
    EXPECT_EQ (on.time, 1000 + 768);
    EXPECT_EQ (off.status, 0x81);
    EXPECT_EQ (off.data2, 0);
    EXPECT_EQ (off.time, 1000 + 768 + 4800);
}

TEST (MidiNotes, aSecondNoteEndsTheFirstOneWhereItStarts)
{
    // 30 ms apart with 50 ms notes: the first note-off moves to the second note-on and goes out first.
    EngineRig rig;
    rig.engine.settings.retrigger = 20.0f;
    rig.run (clicksAt ({ 1000, 1000 + 1440 }, 12000));

    std::vector<std::pair<int64_t, int>> sent;
    for (const auto& m : rig.listener.midi)
        sent.emplace_back (m.time, m.status);
    const int64_t first = 1000 + 768, second = first + 1440;
    EXPECT_EQ (sent, (std::vector<std::pair<int64_t, int>> { { first, 0x99 }, { second, 0x89 }, { second, 0x99 },
                                                              { second + 2400, 0x89 } }));
}

TEST (MidiNotes, theMidiOffsetMovesOnlyTheNoteAndNeverBeforeTheCurrentSample)
{
    struct Case { float offsetMs; int64_t noteOn; };
    const int onset = 1000, out = onset + 768;
    const Case cases[] { { 10.0f, out + 480 }, { -3.0f, out - 144 }, { -5.99f, out - 288 },
                         { -10.0f, onset + 479 } }; // at most 289 samples ahead: the hit's finalisation

    for (const auto c : cases)
    {
        EngineRig rig;
        rig.engine.settings.midiOffset = c.offsetMs;
        rig.run (clicksAt ({ onset }, 12000));
        ASSERT_EQ (rig.listener.events.size(), 1u);
        EXPECT_EQ (rig.listener.events[0].time, out) << c.offsetMs;
        EXPECT_EQ (rig.listener.noteOnTimes(), std::vector<int64_t> { c.noteOn }) << c.offsetMs;
    }
}

TEST (MidiNotes, aShrinkingMidiOffsetNeverLeavesANoteHanging)
{
    // The first hit's note is delayed 15 ms; the second hit, 20 ms later, is advanced 6 ms, so its
    // note-on comes before the first one's. The first note-off must not be pulled ahead of its own note-on.
    EngineRig rig;
    rig.engine.settings.retrigger = 10.0f;
    rig.engine.settings.midiOffset = 15.0f;
    const auto signal = clicksAt ({ 1000, 1960 }, 12000);
    std::vector<Signal> in { signal }, out { signal };
    rig.runBlock (in, out, 0, 1600, nullptr);       // the first hit is finalised at 1479
    rig.engine.settings.midiOffset = -6.0f;
    rig.runBlock (in, out, 1600, 10400, nullptr);   // the second at 2439, before the first note-on (2488)

    ASSERT_EQ (rig.listener.noteOnTimes(), (std::vector<int64_t> { 1960 + 768 - 288, 1000 + 768 + 720 }));
    Receiver receiver;
    receiver.play (rig.listener.midi);
    EXPECT_EQ (receiver.strayNoteOffs, 0);
    EXPECT_EQ (receiver.stuckNotes(), 0);
}

TEST (MidiNotes, aTestNoteIsPlayedAtTheStartOfTheCallThatServesIt)
{
    struct Case { int firstCallLength; };
    for (const auto c : { Case { 512 }, Case { 0 } })
    {
        EngineRig rig;
        rig.run (silence (1000));
        rig.engine.testNoteVelocity = 100;

        std::vector<Signal> in { silence (4000) }, out { silence (4000) };
        rig.runBlock (in, out, 0, c.firstCallLength, nullptr);
        EXPECT_EQ (rig.engine.testNoteVelocity, -1);
        ASSERT_EQ (rig.listener.events.size(), 1u);
        const auto& e = rig.listener.events[0];
        EXPECT_EQ (e.outcome, HitOutcome::testNote);
        EXPECT_EQ (e.time, 1000);
        EXPECT_EQ (e.levelDb, -100.0f);
        EXPECT_EQ (e.velocity, 100);
        EXPECT_EQ (e.targetMatch, -1.0f);
        EXPECT_EQ (e.bleedMatch, -1.0f);
        EXPECT_EQ (e.features, Fingerprint {});

        rig.runBlock (in, out, c.firstCallLength, 4000 - c.firstCallLength, nullptr);
        ASSERT_EQ (rig.listener.midi.size(), 2u) << c.firstCallLength;
        EXPECT_EQ (rig.listener.midi[0].time, 1000);
        EXPECT_EQ (rig.listener.midi[0].data2, 100);
        EXPECT_EQ (rig.listener.midi[1].time, 1000 + 2400);
        EXPECT_EQ (rig.engine.getGate().getQueuedCount(), 0); // a test note opens no gate
    }
}

TEST (MidiNotes, aFullTableLosesMessagesSilently)
{
    MidiScheduler midi;
    for (int n = 0; n < 128; ++n)
        midi.scheduleNote (n, 100, n, 1, 10000);       // 256 slots: ons at 0 … 127, offs from 10000
    midi.scheduleNote (500, 100, 60, 2, 10);           // no room at all

    RecordingListener first;
    midi.deliver (0, 1, first);                        // frees the slot of the note-on at 0
    midi.scheduleNote (600, 90, 60, 2, 10);            // its note-on fits, its note-off is lost

    RecordingListener rest;
    rest.callStart = 1;
    midi.deliver (1, 20000, rest);
    EXPECT_EQ (first.midi.size() + rest.midi.size(), 257u); // 256 + the one note-on that found room
    std::vector<std::pair<int64_t, int>> lateNotes;
    for (const auto& m : rest.midi)
        if (m.time >= 500 && m.time < 10000)
            lateNotes.emplace_back (m.time, m.status);
    EXPECT_EQ (lateNotes, (std::vector<std::pair<int64_t, int>> { { 600, 0x91 } }));
}
