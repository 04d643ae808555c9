/*
 * Checks the plugin editor as a whole: how its fixed 1280 x 640 canvas is scaled to the window,
 * its resize limits, opening and closing while another thread runs the audio engine, that the
 * refresh timer drains the processor's editor link, and that the window rendered at 768 wide is
 * the 1280 picture scaled down. pumpMessages stands in for the host's event loop, so timer-driven
 * refreshes run during the tests.
 */
#include "RenderHarness.h"
#include "support/DisplayStream.h"
#include "support/TestSignals.h"

#include "editor/TamberloEditor.h"
#include "processor/TamberloProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

// JUCE's own one-message step of the event loop; modal loops (runDispatchLoopUntil) are compiled out.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace tamberlo
{
namespace
{

/** Delivers messages (timer callbacks included) for a while, as the host's event loop would. */
void pumpMessages (int milliseconds)
{
    // Runs until the millisecond counter passes the deadline; when no message was waiting it
    // sleeps 1 ms rather than spin.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

TEST (TamberloEditor, scalesTheFixedCanvasByTheWindowWidth)
{
    TamberloProcessor processor;
    TamberloEditor editor (processor);
    EXPECT_EQ (editor.getWidth(), 1280);
    EXPECT_EQ (editor.getHeight(), 640);

    struct Case { int width, height; float scale; };
    // The scale is the window width over 1280: 1000 / 1280 = 0.78125 and 768 / 1280 = 0.6.
    for (const auto c : { Case { 1000, 500, 0.78125f }, Case { 768, 384, 0.6f }, Case { 2560, 1280, 2.0f },
                          Case { 1280, 640, 1.0f } })
    {
        editor.setSize (c.width, c.height);
        auto& panel = editor.getMainPanel();
        // The panel keeps its 1280 x 640 layout and only its transform changes, so its bounds in
        // the parent equal the window.
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1280, 640)) << c.width;
        EXPECT_TRUE (panel.getTransform() == juce::AffineTransform::scale (c.scale)) << c.width;
        EXPECT_EQ (panel.getBoundsInParent(), juce::Rectangle<int> (0, 0, c.width, c.height)) << c.width;
    }
}

TEST (TamberloEditor, resizeLimitsKeepTheWindowBetween768And2560WideAtTwoToOne)
{
    TamberloProcessor processor;
    TamberloEditor editor (processor);
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (editor.isResizable());
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 2.0);

    // A user drags the bottom-right corner to these sizes.
    struct Case { int width, height, expectedWidth, expectedHeight; };
    // 500 wide is raised to the 768 minimum and 4000 is cut to the 2560 maximum; 1600 x 640 keeps
    // its width and the 2:1 ratio sets the height to 800.
    const Case cases[] {
        { 1000, 500, 1000, 500 },
        { 500, 250, 768, 384 },
        { 4000, 2000, 2560, 1280 },
        { 1600, 640, 1600, 800 },
    };
    for (const auto& c : cases)
    {
        juce::Rectangle<int> bounds (0, 0, c.width, c.height);
        // The four flags keep the top and left edges in place while the bottom and right edges
        // move, as in a corner drag.
        constrainer->checkBounds (bounds, editor.getBounds(), { 0, 0, 100000, 100000 }, false, false, true, true);
        EXPECT_EQ (bounds.getWidth(), c.expectedWidth) << c.width << " x " << c.height;
        EXPECT_EQ (bounds.getHeight(), c.expectedHeight) << c.width << " x " << c.height;
    }
}

TEST (TamberloEditor, opensAndClosesRepeatedlyWhileAudioRuns)
{
    TamberloProcessor processor;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    processor.prepareToPlay (sampleRate, blockSize);

    // One second of silence with a kick every 9000 samples from sample 1000: six kicks, at 1000
    // through 46000.
    auto kicks = test::silence ((int) sampleRate);
    for (int at = 1000; at < (int) kicks.size(); at += 9000)
        test::addKick (kicks, at, sampleRate, 0.8f);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        size_t position = 0;
        while (running)
        {
            // The one-second signal is looped; each 256-sample block is about 5.3 ms of audio, but
            // the thread sleeps only 0.5 ms, so it feeds the engine faster than real time.
            for (int i = 0; i < blockSize; ++i, position = (position + 1) % kicks.size())
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, kicks[position]);
            midi.clear();
            processor.processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    });

    for (int round = 0; round < 8; ++round)
    {
        // The processor creates the editor and records it as active; the unique_ptr owns it from
        // here on.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<TamberloEditor*> (editor.get()), nullptr);
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
        pumpMessages (60); // a few refresh ticks drain the queues while the audio thread fills them
        // Told before the deletion, the processor clears its active editor, which the check after
        // reset expects.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    running = false;
    audio.join();
    // Shows the audio thread really ran blocks alongside the editor rounds.
    EXPECT_GT (blocks.load(), 0);
}

TEST (TamberloEditor, refreshTimerDrainsTheQueues)
{
    TamberloProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    TamberloEditor editor (processor);

    DisplayFrame frame;
    frame.frameIndex = 7;
    // A single frame with index 7 goes into the link the editor reads from.
    processor.getEditorLink().pushFrame (frame);
    // 100 ms of pumped messages gives the editor's refresh timer time to run.
    pumpMessages (100);
    EXPECT_EQ (processor.getEditorLink().getNumFramesReady(), 0);
    EXPECT_EQ (editor.getMainPanel().waveform.getHistory().getLastFrameIndex(), 7);
    EXPECT_TRUE (editor.getMainPanel().getStatusText().startsWith ("Target 0 / Bleed 0"));
}

TEST (TamberloEditor, rendersTheWholeWindowAt1280And768Wide)
{
    TamberloProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    LearnedState learned;
    learned.target.count = 6;
    learned.bleed.count = 3;
    for (size_t band = 0; band < (size_t) numBands; ++band)
    {
        // Each sum is its count times a per-band value: the target's falls by 1.2 per band from
        // 14, the bleed's rises by 1.3 per band from −12.
        learned.target.sum[band] = 6.0f * (14.0f - 1.2f * (float) band);
        learned.bleed.sum[band] = 3.0f * (-12.0f + 1.3f * (float) band);
    }
    auto& link = processor.getEditorLink();
    link.restore (learned);

    TamberloEditor editor (processor);
    auto& panel = editor.getMainPanel();
    const auto stream = test::drumDisplayStream (3.0);
    for (const auto& f : stream.frames)
        link.pushFrame (f);
    for (const auto& h : stream.hits)
        link.pushHit (h);
    // Called directly, so the pushed stream reaches the panel without pumping messages.
    panel.refresh();

    std::map<int, juce::Image> images;
    for (const auto width : { 1280, 768 })
    {
        // The height is always half the width, keeping 2:1.
        editor.setSize (width, width / 2);
        images[width] = test::renderComponent (editor);
        test::writePng (images[width], "editor-window-" + juce::String (width));
        ASSERT_EQ (images[width].getWidth(), width);
        ASSERT_EQ (images[width].getHeight(), width / 2);
    }

    // The small window is the large one scaled down, not a cropped or re-laid-out version of it.
    const auto reduced = images[1280].rescaled (768, 384, juce::Graphics::highResamplingQuality);
    double difference = 0.0;
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 768; ++x)
        {
            const auto a = reduced.getPixelAt (x, y), b = images[768].getPixelAt (x, y);
            difference += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                        + std::abs (a.getBlue() - b.getBlue());
        }
    // The mean absolute difference per colour channel, taken over 768 x 384 pixels times 3
    // channels, must stay under 12 of 255 levels.
    EXPECT_LT (difference / (768.0 * 384.0 * 3.0), 12.0);
}

} // namespace
} // namespace tamberlo
