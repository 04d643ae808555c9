#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tamberlo;
using namespace tamberlo::test;

namespace
{
    /** A kick close-mic set up as for a real kick: low-passed detection, a threshold under the softer hits. */
    EngineRig kickRig (double rate, DetectMode mode)
    {
        EngineRig rig (rate);
        rig.engine.settings.detectMode = mode;
        rig.engine.settings.lpf = 180.0f;
        rig.engine.settings.threshold = -40.0f;
        rig.engine.settings.retrigger = 40.0f;
        rig.engine.reset();
        return rig;
    }

    /** A quiet, steady room under everything. */
    void addRoomNoise (Signal& signal, double rate)
    {
        addNoiseBurst (signal, 0, rate, 0.0005f, 1.0e9, 7);
    }

    struct Placement
    {
        std::vector<int64_t> notes;   // note-on times in the input's timeline
        std::vector<int64_t> events;  // hit event times in the input's timeline
        std::vector<int64_t> decided; // the sample in which each hit was decided
    };

    Placement place (const Signal& signal, double rate, DetectMode mode, float sensitivity = EngineSettings().sensitivity)
    {
        auto rig = kickRig (rate, mode);
        rig.engine.settings.sensitivity = sensitivity;
        rig.run (signal, 1); // one sample per call: the listener knows the sample of each decision
        const auto latency = rig.engine.delaySamples;

        Placement placement;
        for (const auto time : rig.listener.noteOnTimes())
            placement.notes.push_back (time - latency);
        for (size_t i = 0; i < rig.listener.events.size(); ++i)
        {
            placement.events.push_back (rig.listener.events[i].time - latency);
            placement.decided.push_back (rig.listener.eventSamples[i] - latency);
        }
        return placement;
    }

    int64_t samplesIn (double seconds, double rate) { return (int64_t) std::lround (seconds * rate); }

    /** The notes of a take played after learnThenMatchWithSidechain(), on the take's own timeline: it follows
        the two learned recordings on the engine's clock. */
    std::vector<int64_t> notesOfTake (EngineRig& rig, const Signal& take, const Signal& sidechain, int64_t learnedSamples)
    {
        rig.listener.midi.clear();
        rig.run (take, 512, &sidechain);
        std::vector<int64_t> notes;
        for (const auto time : rig.listener.noteOnTimes())
            notes.push_back (time - learnedSamples - rig.engine.delaySamples);
        return notes;
    }

    /** Precise places every hit within `tolerance` of its start, never later than Classic and never
        before the sample in which the hit was decided; the event, note and gate agree. */
    void expectPlacedOnStarts (const Signal& signal, double rate, const std::vector<int64_t>& starts)
    {
        const auto classic = place (signal, rate, DetectMode::classic);
        const auto precise = place (signal, rate, DetectMode::precise);

        ASSERT_EQ (precise.notes.size(), starts.size());
        ASSERT_EQ (classic.notes.size(), starts.size());
        const auto tolerance = samplesIn (0.0002, rate);
        for (size_t i = 0; i < starts.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_NEAR ((double) precise.notes[i], (double) starts[i], (double) tolerance);
            EXPECT_EQ (precise.events[i], precise.notes[i]);
            EXPECT_LE (precise.notes[i], classic.notes[i]);
            EXPECT_GE (precise.notes[i], precise.decided[i]);
        }
    }
}

TEST (PreciseTiming, aSlowKickIsPlacedOnItsFirstSampleWhereClassicIsMillisecondsLate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const int start = (int) samplesIn (0.1, rate);
        auto signal = silence ((int) samplesIn (0.4, rate));
        addRoomNoise (signal, rate);
        addSwellingKick (signal, start, rate, 0.6f);

        expectPlacedOnStarts (signal, rate, { start });
        const auto classic = place (signal, rate, DetectMode::classic);
        EXPECT_GT (classic.notes[0] - start, samplesIn (0.001, rate)) << "the fixture must be late in Classic";
    }
}

TEST (PreciseTiming, aHitOnThePreviousHitsTailIsPlacedOnItsOwnStart)
{
    const double rate = 48000.0;
    const int first = 4800, second = first + (int) samplesIn (0.15, rate);
    auto signal = silence (24000);
    addRoomNoise (signal, rate);
    addSwellingKick (signal, first, rate, 0.2f);
    addSwellingKick (signal, second, rate, 0.8f);

    expectPlacedOnStarts (signal, rate, { first, second });
}

TEST (PreciseTiming, bleedOrHumJustBeforeAHitIsNotTakenForItsStart)
{
    const double rate = 48000.0;
    struct Case { const char* name; double bleedLeadSeconds; float bleedAmplitude; float humAmplitude; };
    for (const auto c : { Case { "snare bleed 3 ms before", 0.003, 0.02f, 0.0f },
                          Case { "hi-hat bleed 5 ms before", 0.005, 0.02f, 0.0f },
                          Case { "mains hum", 0.0, 0.0f, 0.01f } })
    {
        SCOPED_TRACE (c.name);
        const int start = 9600;
        auto signal = silence (24000);
        addRoomNoise (signal, rate);
        addSine (signal, rate, c.humAmplitude, 50.0);
        if (c.bleedAmplitude > 0.0f)
            addNoiseBurst (signal, start - (int) samplesIn (c.bleedLeadSeconds, rate), rate, c.bleedAmplitude, 0.01, 3);
        addSwellingKick (signal, start, rate, 0.5f);

        expectPlacedOnStarts (signal, rate, { start });
    }
}

TEST (PreciseTiming, bleedJustBeforeARestrikeOfARingingDrumIsNotTakenForItsStart)
{
    // Under the drum's own ringing, a faint hi-hat bleed before the next stroke is the clearest change
    // the start search sees; the stroke itself, with its stick's click, follows it.
    const double rate = 48000.0;
    struct Case { const char* name; double bleedLeadSeconds; float bleedAmplitude; };
    for (const auto c : { Case { "hi-hat bleed 2 ms before", 0.002, 0.02f },
                          Case { "hi-hat bleed 3 ms before", 0.003, 0.02f },
                          Case { "louder hi-hat bleed 5 ms before", 0.005, 0.05f } })
    {
        SCOPED_TRACE (c.name);
        const int first = 4800, second = 24000;
        auto signal = silence (48000);
        addRoomNoise (signal, rate);
        addRingingTom (signal, first, rate, 0.1f);
        addNoiseBurst (signal, second - (int) samplesIn (c.bleedLeadSeconds, rate), rate, c.bleedAmplitude, 0.01, 3);
        addRingingTom (signal, second, rate, 0.8f);
        addNoiseBurst (signal, second, rate, 0.5f, 0.002, 9);

        expectPlacedOnStarts (signal, rate, { first, second });
    }
}

TEST (PreciseTiming, theGateOpensOnTheHitsStart)
{
    const double rate = 48000.0;
    const int start = 4800;
    auto signal = silence (12000);
    addSwellingKick (signal, start, rate, 0.6f);

    auto rig = kickRig (rate, DetectMode::precise);
    rig.engine.settings.gateEnable = true;
    rig.engine.settings.gateAttack = 0.01f;
    rig.engine.settings.gateRange = -80.0f;
    rig.engine.reset();
    const auto output = rig.run (signal).front();

    // Output sample k is input sample k - latency; the gate is shut before the hit and open on its start.
    const auto latency = rig.engine.delaySamples;
    const auto firstSound = std::find_if (output.begin(), output.end(), [] (float x) { return std::abs (x) > 0.0f; }) - output.begin();
    EXPECT_NEAR ((double) (firstSound - latency), (double) start, (double) samplesIn (0.0002, rate));
}

TEST (PreciseTiming, theSecondStrokeOfAFastDoubleOnALoudBoomIsPlacedOnItsStart)
{
    // The second stroke rises over the first one's boom in the detection band only several milliseconds
    // in, further back than a frame taken at the detection would let its note go. Some kicks' shell
    // answers the beater's click a couple of milliseconds late, and on the boom that jump is the bigger
    // change; a click of a tenth of a millisecond is too short to win a split of its own against it.
    const double rate = 48000.0;
    const int first = 4800, second = first + (int) samplesIn (60.0 / 170.0 / 4.0, rate);
    struct Case { const char* name; double bodyLagSeconds; float clickAmplitude; double clickDecaySeconds; };
    for (const auto& c : { Case { "body with the click", 0.0, 0.0f, 0.0 },
                           Case { "body 2.3 ms after the click", 0.0023, 0.006f, 0.001 },
                           Case { "body 2.3 ms after a short click", 0.0023, 0.008f, 0.0001 } })
    {
        auto signal = silence (24000);
        addRoomNoise (signal, rate);
        addSwellingKick (signal, first, rate, 0.5f, 0.001, 55.0, 0.25);
        if (c.bodyLagSeconds > 0.0)
        {
            addNoiseBurst (signal, second, rate, c.clickAmplitude, c.clickDecaySeconds, 11);
            addSwellingKick (signal, second + (int) samplesIn (c.bodyLagSeconds, rate), rate, 0.5f, 0.001, 55.0, 0.25);
        }
        else
        {
            addSwellingKick (signal, second, rate, 0.5f, 0.001, 55.0, 0.25);
        }

        const auto precise = place (signal, rate, DetectMode::precise, 60.0f);
        ASSERT_EQ (precise.notes.size(), 2u) << c.name;
        const auto tolerance = (double) samplesIn (0.0005, rate);
        EXPECT_NEAR ((double) precise.notes[0], (double) first, tolerance) << c.name;
        EXPECT_NEAR ((double) precise.notes[1], (double) second, tolerance) << c.name;
        for (size_t i = 0; i < precise.notes.size(); ++i)
            EXPECT_GE (precise.notes[i], precise.decided[i]) << c.name;
    }
}

TEST (PreciseTiming, aRepeatWhoseSwellHidesUnderTheBoomIsPlacedOnItsStartByTheLearnedAttack)
{
    // A kick whose stroke begins as a slow swell with a soft thump and no click: on the previous stroke's
    // boom nothing in it changes sharply before its body has risen, a millisecond and more in. The same
    // stroke learned alone gives its whole attack, which the take then shows from its first sample on.
    const double rate = 48000.0;
    const auto addSwellKick = [rate] (Signal& signal, int at, float amplitude)
    {
        for (int i = std::max (at, 0); i < (int) signal.size(); ++i)
        {
            const double t = (i - at) / rate;
            const double swell = 1.0 - std::exp (-t / 0.003);
            const double thump = 0.1 * swell * std::exp (-t / 0.004) * std::sin (2.0 * M_PI * 600.0 * t);
            const double body = swell * swell * std::exp (-t / 0.25) * std::sin (2.0 * M_PI * 55.0 * t);
            signal[(size_t) i] += (float) (amplitude * (thump + body));
        }
    };
    const int first = 4800, second = first + (int) samplesIn (60.0 / 170.0 / 4.0, rate);
    auto take = silence (24000);
    addRoomNoise (take, rate);
    addSwellKick (take, first, 0.5f);
    addSwellKick (take, second, 0.5f);

    auto learnTarget = silence (48000);
    addRoomNoise (learnTarget, rate);
    for (int i = 0; i < 3; ++i)
        addSwellKick (learnTarget, 4800 + 14400 * i, 0.6f);
    auto learner = kickRig (rate, DetectMode::precise);
    learner.engine.learnMode = LearnMode::target;
    learner.run (learnTarget);
    ASSERT_GT (learner.engine.targetHits.attack.length, 0);

    // An attack learned at another rate is not used.
    struct Case { const char* name; bool learned; double learnedRate; };
    for (const auto& c : { Case { "nothing learned", false, rate }, Case { "attack learned", true, rate },
                           Case { "attack learned at another rate", true, 44100.0 } })
    {
        SCOPED_TRACE (c.name);
        auto rig = kickRig (rate, DetectMode::precise);
        rig.engine.settings.sensitivity = 60.0f;
        if (c.learned)
        {
            rig.engine.targetHits = learner.engine.targetHits;
            rig.engine.targetHits.attack.sampleRate = c.learnedRate;
        }
        const bool aligned = c.learned && std::lround (c.learnedRate) == std::lround (rate);
        rig.run (take, 1); // one sample per call: the listener knows the sample of each decision
        const auto latency = rig.engine.delaySamples;
        const auto notes = rig.listener.noteOnTimes();
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR ((double) (notes[0] - latency), (double) first, (double) samplesIn (0.0002, rate));
        if (aligned)
            EXPECT_NEAR ((double) (notes[1] - latency), (double) second, (double) samplesIn (0.0003, rate));
        else
            EXPECT_GT (notes[1] - latency - second, samplesIn (0.001, rate)) << "the fixture must be late without the attack";
        for (size_t i = 0; i < rig.listener.events.size(); ++i)
            EXPECT_GE (rig.listener.events[i].time, rig.listener.eventSamples[i]);
    }
}

TEST (PreciseTiming, theSidechainDrumsBleedJustBeforeAStrokeIsNotTakenForItsStart)
{
    // A tom mic with the kick's own mic as the sidechain. A kick a few milliseconds before a tom stroke rises
    // in the tom's band too, far from faint next to the stroke; its bleed is known from the learned bleed,
    // for the kick mic's level. Without the sidechain connected, nothing tells it from the tom's own start.
    const double rate = 48000.0;
    const auto at = [rate] (double seconds) { return (int) samplesIn (seconds, rate); };
    const auto bleedPath = at (0.001);
    const auto addTomStroke = [rate] (Signal& tomMic, int start, float amplitude)
    {
        addRingingTom (tomMic, start, rate, amplitude);
        addNoiseBurst (tomMic, start, rate, 0.5f * amplitude, 0.002, 9);
    };
    // The kick's own mic hears it ten times louder than the tom mic, a bleed path later.
    const auto addKickStroke = [&] (Signal& tomMic, Signal& kickMic, int start, float amplitude)
    {
        addKick (kickMic, start, rate, 10.0f * amplitude);
        addKick (tomMic, start + bleedPath, rate, amplitude);
    };

    struct Case { const char* name; double kickLeadSeconds; float kick; };
    for (const auto& c : { Case { "kick 3 ms before", 0.003, 0.1f }, Case { "louder kick 3 ms before", 0.003, 0.2f },
                           Case { "kick 5 ms before", 0.005, 0.1f } })
    {
        SCOPED_TRACE (c.name);
        EngineRig rig (rate);
        rig.engine.settings.detectMode = DetectMode::precise;
        rig.engine.settings.threshold = -40.0f;
        rig.engine.reset();

        auto learnTarget = silence (at (2.0)), learnBleed = learnTarget, learnKickMic = learnTarget;
        for (int i = 0; i < 6; ++i)
        {
            addTomStroke (learnTarget, at (0.1 + 0.3 * i), i % 2 == 0 ? 0.8f : 0.4f);
            addKickStroke (learnBleed, learnKickMic, at (0.1 + 0.3 * i), 0.1f);
        }
        learnThenMatchWithSidechain (rig, learnTarget, learnBleed, &learnKickMic);

        const int first = at (0.1), second = at (0.5);
        auto take = silence (at (0.8)), kickMic = take;
        addRoomNoise (take, rate);
        addTomStroke (take, first, 0.6f);
        addKickStroke (take, kickMic, second - at (c.kickLeadSeconds) - bleedPath, c.kick);
        addTomStroke (take, second, 0.6f);

        const auto notes = notesOfTake (rig, take, kickMic, (int64_t) (learnTarget.size() + learnBleed.size()));
        ASSERT_EQ (notes.size(), 2u);
        EXPECT_NEAR ((double) notes[0], (double) first, (double) samplesIn (0.0002, rate));
        EXPECT_NEAR ((double) notes[1], (double) second, (double) samplesIn (0.0002, rate));
    }
}

TEST (PreciseTiming, aStrokeWithinTheBandsDelayOfTheSidechainDrumsBleedIsPlacedOnItsLearnedAttack)
{
    // A kick mic with the snare's own mic as the sidechain. A snare a couple of milliseconds before a kick
    // rises in the kick's low band only together with the kick, 2.6 ms late there, so the start search takes
    // the snare's bleed for the kick's start. The kick's learned attack finds its first sample.
    const double rate = 48000.0;
    const auto at = [rate] (double seconds) { return (int) samplesIn (seconds, rate); };
    const auto bleedPath = at (0.001);
    const auto addKickStroke = [rate] (Signal& kickMic, int start, float amplitude)
    {
        addSwellingKick (kickMic, start, rate, amplitude, 0.001, 55.0, 0.08);
    };
    // The snare's own mic hears it ten times louder than the kick mic, a bleed path later.
    const auto addSnareStroke = [&] (Signal& kickMic, Signal& snareMic, int start, float strength)
    {
        addSnare (snareMic, start, rate, strength);
        addSnare (kickMic, start + bleedPath, rate, 0.1f * strength);
    };

    auto rig = kickRig (rate, DetectMode::precise);
    auto learnTarget = silence (at (2.0)), learnBleed = learnTarget, learnSnareMic = learnTarget;
    addRoomNoise (learnTarget, rate);
    for (int i = 0; i < 6; ++i)
    {
        addKickStroke (learnTarget, at (0.1 + 0.3 * i), i % 2 == 0 ? 0.6f : 0.3f);
        addSnareStroke (learnBleed, learnSnareMic, at (0.1 + 0.3 * i), i % 2 == 0 ? 0.8f : 0.6f);
    }
    learnThenMatchWithSidechain (rig, learnTarget, learnBleed, &learnSnareMic);
    ASSERT_GT (rig.engine.targetHits.attack.length, 0);

    const int first = at (0.1), second = at (0.5);
    auto take = silence (at (0.8)), snareMic = take;
    addRoomNoise (take, rate);
    addKickStroke (take, first, 0.5f);
    addSnareStroke (take, snareMic, second - at (0.002) - bleedPath, 0.8f);
    addKickStroke (take, second, 0.5f);

    const auto notes = notesOfTake (rig, take, snareMic, (int64_t) (learnTarget.size() + learnBleed.size()));
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_NEAR ((double) notes[0], (double) first, (double) samplesIn (0.0002, rate));
    EXPECT_NEAR ((double) notes[1], (double) second, (double) samplesIn (0.0002, rate));
}
