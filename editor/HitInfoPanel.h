#pragma once

#include "CachedLayer.h"

#include <utility>
#include "engine/Telemetry.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamberlo
{

/** The "Last Hit" display: velocity as number and bar, the configured note and channel, the outcome line,
    running counts of triggered and rejected hits, and a short flash per event. Message thread only. */
class HitInfoPanel : public juce::Component
{
public:
    explicit HitInfoPanel (juce::AudioProcessorValueTreeState& state);

    /** `sidechainNote` ("SC late 16.0 ms") is shown with a triggered hit: the sidechain came too late to reject it. */
    void showHit (const HitEvent& event, const juce::String& sidechainNote = {});
    /** Fades the flash; called on every editor tick. */
    void tick();
    void resetCounters();

    int getTriggeredCount() const noexcept { return triggeredCount; }
    int getRejectedCount() const noexcept { return rejectedCount; }
    float getFlash() const noexcept { return flash; }

    /** The outcome line: outcome text, then level and match unless it is a test note. */
    juce::String getOutcomeText() const;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

private:
    juce::AudioProcessorValueTreeState& state;
    HitEvent lastHit;
    juce::String lastSidechainNote;
    bool hasHit = false;
    int triggeredCount = 0, rejectedCount = 0;
    float flash = 0.0f;
    CachedLayer screen, glass; // repainted every tick; the glass only changes with the size
    CachedLayer settingsText;  // the labels and the MIDI settings, drawn again when those change
    CachedLayer hitText;       // the last hit's lines and the counters, drawn again with every hit
    std::pair<int, int> textMidi { -1, -1 }; // the note and channel the text shows

    void paintText (juce::Graphics&, bool ofTheHit) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HitInfoPanel)
};

} // namespace tamberlo
