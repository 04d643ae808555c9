#pragma once

#include "Backdrop.h"
#include "CachedLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace tamberlo
{

/** Three segmented LED bars: input and output level with peak hold (-60...0 dB) and gain reduction (0...24 dB). */
class LevelMeters : public juce::Component
{
public:
    static constexpr float fallPerTick = 1.2f, grFallPerTick = 0.6f;
    static constexpr int holdTicks = 60;

    LevelMeters() = default;

    /** Called on every editor tick with the largest peaks of the frames drained in it (zeros when none came);
        repaints only when a bar or a peak hold moved within the range the meters show. */
    void setLevels (float inputPeak, float outputPeak, float gainReductionDb);

    float getInputLevelDb() const noexcept { return input.levelDb; }
    float getOutputLevelDb() const noexcept { return output.levelDb; }
    float getInputHoldDb() const noexcept { return input.holdDb; }
    float getOutputHoldDb() const noexcept { return output.holdDb; }
    float getGainReductionDb() const noexcept { return grLevel; }

    void paint (juce::Graphics&) override;

    /** What lies under the meters, for a parent that draws it into one image per pixel scale, aligned to
        its own origin: given, the meters copy their part of it and are opaque, so a repaint of theirs
        leaves the parent alone. Returns an invalid image when it has none. */
    void setBackdrop (Backdrop backdropOfParent);

private:
    /** A level bar that rises at once, falls by a fixed step per tick and holds its peak for a while. */
    struct Ballistics
    {
        float levelDb = 0.0f, holdDb = -100.0f;
        int holdTicksElapsed = 0;

        void update (float newDb) noexcept;
    };

    /** How full each bar and hold mark is drawn, 0...1: what a repaint would change. */
    std::array<float, 5> visibleFills() const noexcept;
    /** Where the IN, OUT and GR columns lie, each with its label under it. */
    std::array<juce::Rectangle<float>, 3> columnAreas() const noexcept;

    void paintLook (juce::Graphics&) const;

    Backdrop backdrop;

    Ballistics input, output;
    float grLevel = 0.0f;
    std::array<float, 5> shownFills {};
    CachedLayer look { [this] (juce::Graphics& g, juce::Rectangle<float>) { paintLook (g); },
                       CachedLayer::Coverage::sparse, "LevelMeters look" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeters)
};

} // namespace tamberlo
