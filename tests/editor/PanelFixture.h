#pragma once

#include "editor/MainPanel.h"
#include "processor/TamberloProcessor.h"

#include <gtest/gtest.h>

namespace tamberlo::test
{

/** A processor prepared at 48 kHz with a main panel on it, and ways to feed the panel's queues and
    learned state the way the audio thread and a restore do. */
struct PanelFixture : public ::testing::Test
{
    PanelFixture() { processor.prepareToPlay (48000.0, 512); }

    void setParameter (const juce::String& id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    float parameterValue (const juce::String& id) const
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    void pushFrame (const DisplayFrame& frame) { link.pushFrame (frame); }
    void pushHit (const HitEvent& event) { link.pushHit (event); }

    /** Learned sounds of these sizes, published at once as by a restored state; the next block takes them. */
    void publishLearnedCounts (int target, int bleed)
    {
        LearnedState learned;
        learned.target.count = target;
        learned.bleed.count = bleed;
        link.restore (learned);
    }

    /** One block of silence, as the host would play it: it takes the panel's requests. */
    juce::MidiBuffer processBlock()
    {
        const auto channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return midi;
    }

    static HitEvent hit (HitOutcome outcome, float levelDb = -12.0f, int velocity = 90)
    {
        HitEvent event;
        event.time = 4800;
        event.levelDb = levelDb;
        event.velocity = velocity;
        event.targetMatch = 80.0f;
        event.bleedMatch = 20.0f;
        event.outcome = outcome;
        for (size_t band = 0; band < event.features.size(); ++band)
            event.features[band] = 10.0f - (float) band;
        return event;
    }

    TamberloProcessor processor;
    EditorLink& link = processor.getEditorLink();
    MainPanel panel { processor };
};

} // namespace tamberlo::test
