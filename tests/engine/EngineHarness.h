#pragma once

#include "engine/TriggerEngine.h"
#include "tests/support/TestSignals.h"

#include <algorithm>
#include <vector>

namespace tamberlo::test
{

/** Records everything an engine reports, with MIDI placed on the engine's absolute timeline. */
struct RecordingListener : EngineListener
{
    struct Midi
    {
        int64_t time;
        uint8_t status, data1, data2;
        bool isNoteOn() const { return (status & 0xf0) == 0x90; }
    };

    void onMidiMessage (int offset, uint8_t status, uint8_t data1, uint8_t data2) override
    {
        midi.push_back ({ callStart + offset, status, data1, data2 });
    }
    void onDisplayFrame (const DisplayFrame& frame) override { frames.push_back (frame); }
    void onHitEvent (const HitEvent& event) override
    {
        events.push_back (event);
        eventSamples.push_back (engine != nullptr ? engine->getSampleCounter() : -1);
    }

    std::vector<int64_t> noteOnTimes() const
    {
        std::vector<int64_t> times;
        for (const auto& m : midi)
            if (m.isNoteOn())
                times.push_back (m.time);
        return times;
    }

    const TriggerEngine* engine = nullptr;
    int64_t callStart = 0;
    std::vector<Midi> midi;
    std::vector<DisplayFrame> frames;
    std::vector<HitEvent> events;
    std::vector<int64_t> eventSamples; // the sample being processed when each event arrived
};

/** An engine with the gate off (so outputs are plain delayed input unless a test says otherwise)
    and a recording listener, run over signals in blocks. */
struct EngineRig
{
    explicit EngineRig (double rate = 48000.0, int channels = 1)
    {
        engine.prepare (rate, channels);
        engine.settings.gateEnable = false;
        engine.reset();
        listener.engine = &engine;
    }

    /** Processes the channels in blocks of blockSize; returns the outputs. */
    std::vector<Signal> run (const std::vector<Signal>& input, int blockSize = 512, const Signal* sidechain = nullptr)
    {
        std::vector<Signal> output = input;
        const int length = (int) input.front().size();
        for (int start = 0; start < length; start += blockSize)
            runBlock (input, output, start, std::min (blockSize, length - start), sidechain);
        return output;
    }

    std::vector<Signal> run (const Signal& mono, int blockSize = 512, const Signal* sidechain = nullptr)
    {
        return run (std::vector<Signal> { mono }, blockSize, sidechain);
    }

    void runBlock (const std::vector<Signal>& input, std::vector<Signal>& output, int start, int n, const Signal* sidechain)
    {
        std::vector<const float*> in;
        std::vector<float*> out;
        for (size_t ch = 0; ch < input.size(); ++ch)
        {
            in.push_back (input[ch].data() + start);
            out.push_back (output[ch].data() + start);
        }
        listener.callStart = engine.getSampleCounter();
        engine.process (in.data(), out.data(), (int) input.size(), sidechain != nullptr ? sidechain->data() + start : nullptr,
                        n, listener);
    }

    TriggerEngine engine;
    RecordingListener listener;
};

/** Learns the drum and its bleed from two recordings, then judges hits by sound and by the sidechain. */
inline void learnThenMatchWithSidechain (EngineRig& rig, const Signal& learnTarget, const Signal& learnBleed,
                                         const Signal* learnBleedSidechain = nullptr)
{
    rig.engine.learnMode = LearnMode::target;
    rig.run (learnTarget);
    rig.engine.learnMode = LearnMode::bleed;
    rig.run (learnBleed, 512, learnBleedSidechain);
    rig.engine.learnMode = LearnMode::off;
    rig.engine.settings.matchEnable = true;
    rig.engine.settings.scEnable = true;
}

} // namespace tamberlo::test
