// One thread plays audio while another restores states, sends the editor's requests and drains the queues,
// as a host and an open editor do. Run under ThreadSanitizer with `make test-tsan`; the normal suite runs it briefly.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace tamberlo;
using namespace tamberlo::test;

namespace
{
    // Reads the run length in seconds from TAMBERLO_STRESS_SECONDS, or 0.5 when it is unset. Text
    // that atof cannot parse gives 0, so the max raises it to the 0.1 s floor; "abc" runs for 0.1
    // s.
    double stressSeconds()
    {
        if (const char* text = std::getenv ("TAMBERLO_STRESS_SECONDS"))
            return std::max (std::atof (text), 0.1);
        return 0.5;
    }
}

TEST (ConcurrencyStress, audioKeepsRunningWhileStatesRequestsAndDrainsArriveFromAnotherThread)
{
    // A separate processor learns a state and saves it, so each restore below loads real learned
    // data rather than an empty blob.
    TamberloProcessor source;
    source.prepareToPlay (48000.0, 256);
    setLearnedState (source, uniformProfile (1.5f, 4), uniformProfile (-0.5f, 2), -30.0f, -12.0f);
    processSilence (source);
    const auto blob = saveState (source);

    TamberloProcessor p;
    p.prepareToPlay (48000.0, 256);
    auto& link = p.getEditorLink();
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    // This is a plain bool, written only by the audio thread; the main thread reads it after join,
    // which orders the two.
    bool outputFinite = true;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        juce::Random random (7);
        while (! stop.load())
        {
            // Every 97th sample (0, 97, 194) is scaled by 0.9 and the rest by 0.01. This gives
            // peaks of up to ±0.45 among quiet noise, so detection keeps firing.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, (i % 97 == 0 ? 0.9f : 0.01f) * (random.nextFloat() - 0.5f));
            midi.clear();
            p.processBlock (buffer, midi);
            for (int i = 0; i < 256; ++i)
                outputFinite = outputFinite && std::isfinite (buffer.getSample (0, i));
            ++blocks;
        }
    });

    juce::Random random (11);
    const auto end = juce::Time::getMillisecondCounterHiRes() + stressSeconds() * 1000.0;
    int restores = 0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        // nextInt (6) gives 0 to 5. The value 5 falls to the default case, which both saves the
        // state and runs autoFit.
        switch (random.nextInt (6))
        {
            case 0: p.setStateInformation (blob.getData(), (int) blob.getSize()); ++restores; break;
            case 1: link.requestLearnMode ((LearnMode) random.nextInt (3)); break;
            case 2: link.requestClearTarget(); break;
            case 3: link.requestClearBleed(); break;
            case 4: link.requestTestNote (100); break;
            default: { juce::MemoryBlock saved; p.getStateInformation (saved); link.autoFit(); break; }
        }

        // Both queues are drained on every pass, so the audio thread keeps pushing into queues
        // that have room as well as into full ones.
        for (DisplayFrame frame; link.popFrame (frame);) {}
        for (HitEvent event; link.popHit (event);) {}
        std::this_thread::yield();
    }

    // The loop is stopped and joined before the counters and outputFinite are read.
    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (restores, 0);
    EXPECT_TRUE (outputFinite);
}
