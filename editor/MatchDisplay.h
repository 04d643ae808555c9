#pragma once

#include "CachedLayer.h"
#include "engine/Telemetry.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamberlo
{

class EditorLink;

/** The "Sound Match" display: learned target fingerprint as bars, learned bleed as a red line and the
    last hit's fingerprint as a light line with dots, on a +-30 dB scale over the 24 bands. */
class MatchDisplay : public juce::Component
{
public:
    explicit MatchDisplay (const EditorLink& link);

    void showHit (const HitEvent& event);
    /** Once per editor tick: repaints when the published profiles changed since the last look. */
    void tick();

    juce::Rectangle<float> getPlotArea() const noexcept;
    /** Whole-pixel position of a frequency on the engine's logarithmic band layout. */
    int frequencyToX (double frequency) const noexcept;
    float bandValueToY (float db) const noexcept;

    void paint (juce::Graphics&) override;

private:
    const EditorLink& link;
    HitEvent lastHit;
    bool hasHit = false;
    std::array<float, 2 * numBands + 2> shownProfiles {}; // both means and both counts, as last repainted
    CachedLayer screen; // the glass and the frequency grid, which change only with the size and the rate
    double screenRate = 0.0;
    CachedLayer hint;   // what to do while nothing is learned, written over the last hit

    void paintHint (juce::Graphics&) const;

    void paintFrequencyGrid (juce::Graphics&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatchDisplay)
};

} // namespace tamberlo
