#include "AudioThreadWatch.h"
#include "processor/TamberloProcessor.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

using namespace tamberlo;
using namespace tamberlo::realtime;

namespace
{
    using Set = juce::AudioChannelSet;

    constexpr double sampleRate = 48000.0;
    constexpr int preparedBlockSize = 512;
    constexpr int largestBlock = 4096;

    /** The state a user's project holds after learning a few hits: what a restore hands the audio thread. */
    juce::MemoryBlock learnedState()
    {
        LearnedState learned;
        learned.target.sum.fill (-30.0f);
        learned.target.count = 3;
        learned.bleed.sum.fill (-50.0f);
        learned.bleed.count = 1;
        learned.learnedMin = -20.0f;
        learned.learnedMax = -12.0f;
        TamberloProcessor donor;
        donor.getEditorLink().restore (learned);

        juce::MemoryBlock blob;
        donor.getStateInformation (blob);
        return blob;
    }

    /** One second of drum microphone (kicks over hi-hat bleed) and a stereo bleed sidechain, looped. */
    struct Material
    {
        test::Signal left = test::silence ((int) sampleRate), right = test::silence ((int) sampleRate);
        test::Signal sideLeft = test::silence ((int) sampleRate), sideRight = test::silence ((int) sampleRate);

        Material()
        {
            for (int at = 100; at < (int) sampleRate; at += 6000)
            {
                test::addKick (left, at, sampleRate, 0.8f, 60.0, 0.05);
                test::addKick (right, at, sampleRate, 0.7f, 60.0, 0.05);
                test::addNoiseBurst (sideLeft, at + 3000, sampleRate, 0.5f, 0.02, (uint32_t) at);
                test::addNoiseBurst (left, at + 3000, sampleRate, 0.1f, 0.02, (uint32_t) at);
            }
            sideRight = sideLeft;
        }

        void fill (juce::AudioBuffer<float>& block, int64_t position) const
        {
            const test::Signal* sources[] { &left, &right, &sideLeft, &sideRight };
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (ch, i, (*sources[ch])[(size_t) ((position + i) % (int64_t) sampleRate)]);
        }
    };

    bool allFinite (const juce::AudioBuffer<float>& block)
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
                if (! std::isfinite (block.getSample (ch, i)))
                    return false;
        return true;
    }
}

// The audio thread runs thousands of blocks of awkward sizes with parameter automation, while the
// message thread learns, clears, asks for test notes, restores states and changes programs, and no
// editor drains the telemetry queues, so they run full. Inside processBlock nothing may allocate or wait.
TEST (AudioThreadSafety, processBlockNeitherAllocatesNorWaitsWhileTheMessageThreadIsBusy)
{
    TamberloProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = { Set::stereo(), Set::stereo() };
    layout.outputBuses = { Set::stereo() };
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.parameters.getParameter ("midiThru")->setValueNotifyingHost (1.0f);
    processor.parameters.getParameter ("scEnable")->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (sampleRate, preparedBlockSize);
    auto& link = processor.getEditorLink();

    const Material material;
    const auto blob = learnedState();
    const auto parameters = processor.getParameters();
    std::atomic<bool> audioFinished { false };
    std::atomic<int> notesOut { 0 };
    bool outputFinite = true;

    AudioThreadWatch::resetCounts();

    std::thread audioThread ([&]
    {
        const int blockSizes[] { preparedBlockSize, 1, 17, 64, largestBlock, 777 };
        juce::AudioBuffer<float> storage (4, largestBlock);
        juce::MidiBuffer midi;
        midi.ensureSize (8192);
        std::minstd_rand random (7);
        int64_t position = 0;

        // Enough blocks that the hit queue fills whatever the message thread's requests, interleaved by
        // chance, leave the detection doing: learning, rejecting and triggering give different numbers of hits.
        for (int blockIndex = 0; blockIndex < 6000; ++blockIndex)
        {
            const int n = blockSizes[blockIndex % (int) std::size (blockSizes)];
            juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), 4, n);
            material.fill (block, position);

            midi.clear();
            if (blockIndex % 5 == 0)
            {
                midi.addEvent (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 80), 0);
                midi.addEvent (juce::MidiMessage::noteOff (2, 50), n - 1);
            }

            // Host automation, as a VST3 wrapper applies it on the audio thread before the block.
            if (blockIndex % 3 == 0)
            {
                auto* parameter = parameters[(int) (random() % (unsigned) parameters.size())];
                if (parameter != processor.parameters.getParameter ("midiThru"))
                    parameter->setValue ((float) (random() % 1000) / 999.0f);
            }

            {
                const ScopedAudioCallback inside;
                processor.processBlock (block, midi);
            }

            outputFinite = outputFinite && allFinite (block);
            for (const auto event : midi)
                if (event.getMessage().isNoteOn())
                    ++notesOut;
            position += n;
        }
        audioFinished = true;
    });

    // The message thread: every request, restore and program change the editor and host can make.
    std::minstd_rand random (11);
    while (! audioFinished)
    {
        switch (random() % 7)
        {
            case 0: link.requestLearnMode ((LearnMode) (random() % 3)); break;
            case 1: link.requestClearTarget(); break;
            case 2: link.requestClearBleed(); break;
            case 3: link.requestTestNote (100); break;
            case 4: processor.setStateInformation (blob.getData(), (int) blob.getSize()); break;
            case 5: processor.setCurrentProgram ((int) (random() % 9)); break;
            default:
            {
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                break;
            }
        }
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    audioThread.join();

    EXPECT_TRUE (outputFinite);
    EXPECT_GT (notesOut.load(), 100);
    EXPECT_EQ (link.getNumFramesReady(), EditorLink::displayQueueSize - 1) << "the display queue never ran full";
    EXPECT_EQ (link.getNumHitsReady(), EditorLink::hitQueueSize - 1) << "the hit queue never ran full";

    if (! AudioThreadWatch::isAvailable())
        GTEST_SKIP() << "sanitizer build: allocations and waits are not counted";
    EXPECT_EQ (AudioThreadWatch::allocations(), 0);
    EXPECT_EQ (AudioThreadWatch::blockingCalls(), 0);
}

// A host may call the audio callback before it ever prepared the plug-in; that block must come back,
// without allocating, waiting or writing garbage.
TEST (AudioThreadSafety, aBlockBeforeAnyPreparationReturnsQuietly)
{
    TamberloProcessor processor;
    processor.getEditorLink().requestTestNote (100);
    processor.getEditorLink().requestLearnMode (LearnMode::target);

    for (const int n : { 0, 1, 512, 5000 })
    {
        juce::AudioBuffer<float> block (2, n);
        for (int i = 0; i < n; ++i)
            block.setSample (0, i, i % 100 == 0 ? 0.9f : 0.0f);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

        AudioThreadWatch::resetCounts();
        {
            const ScopedAudioCallback inside;
            processor.processBlock (block, midi);
        }
        EXPECT_TRUE (allFinite (block)) << n << " samples";
        if (AudioThreadWatch::isAvailable())
        {
            EXPECT_EQ (AudioThreadWatch::allocations(), 0) << n << " samples";
            EXPECT_EQ (AudioThreadWatch::blockingCalls(), 0) << n << " samples";
        }
    }
}

// The counters themselves must see what they are meant to catch, or a zero above proves nothing.
TEST (AudioThreadSafety, theWatchSeesAllocationsAndLocksInsideTheCallbackOnly)
{
    if (! AudioThreadWatch::isAvailable())
        GTEST_SKIP() << "sanitizer build: allocations and waits are not counted";

    // Kept in a volatile so that the compiler cannot drop an allocation it sees freed at once.
    static void* volatile sink = nullptr;
    juce::CriticalSection lock;
    const auto allocateAndLock = [&lock]
    {
        auto grown = std::make_unique<std::vector<float>> (100);
        sink = grown->data();
        const juce::ScopedLock scoped (lock);
    };

    AudioThreadWatch::resetCounts();
    allocateAndLock();
    EXPECT_EQ (AudioThreadWatch::allocations(), 0);
    EXPECT_EQ (AudioThreadWatch::blockingCalls(), 0);

    {
        const ScopedAudioCallback inside;
        allocateAndLock();
        sink = std::malloc (16);
        std::free (sink);
    }
    EXPECT_EQ (AudioThreadWatch::allocations(), 3);
    EXPECT_GE (AudioThreadWatch::blockingCalls(), 1);
}
