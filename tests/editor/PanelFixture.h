#pragma once

#include "editor/MainPanel.h"
#include "processor/TamberloProcessor.h"

#include <gtest/gtest.h>

namespace tamberlo::test
{

/** A processor prepared at 48 kHz with a main panel on it, and ways to feed the panel's queues
    the way the audio thread does. */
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

    void pushFrame (const DisplayFrame& frame) { processor.listener.onDisplayFrame (frame); }
    void pushHit (const HitEvent& event) { processor.listener.onHitEvent (event); }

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
    MainPanel panel { processor };
};

} // namespace tamberlo::test
