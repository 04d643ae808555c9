#pragma once

#include "CachedLayer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace tamberlo
{

/** The velocity mapping as a curve (hit level in dB across, velocity up), with the input range,
    the threshold zone and a fading marker at the last triggered hit. */
class VelocityCurveDisplay : public juce::Component
{
public:
    static constexpr int markerTicks = 120; // about 1.9 s at the editor's 16 ms tick

    explicit VelocityCurveDisplay (juce::AudioProcessorValueTreeState& state);

    void showHit (float levelDb, int velocity);
    /** Ages the marker; called on every editor tick. Repaints while the marker fades or after a setting
        the curve shows changed. */
    void tick();

    /** Alpha byte of the last-hit marker: 0 once it has faded or when no note was sent. */
    juce::uint8 getMarkerAlpha() const noexcept;

    /** The velocity the current settings give a level, before rounding. */
    float curveVelocity (float levelDb) const noexcept;

    void paint (juce::Graphics&) override;

private:
    float value (std::atomic<float>* parameter) const noexcept { return parameter != nullptr ? parameter->load() : 0.0f; }
    std::array<float, 6> currentSettings() const noexcept;

    std::atomic<float>* inLow;
    std::atomic<float>* inHigh;
    std::atomic<float>* velMin;
    std::atomic<float>* velMax;
    std::atomic<float>* velCurve;
    std::atomic<float>* threshold;

    float lastLevelDb = -100.0f;
    int lastVelocity = 0;
    int age = 1000;
    static constexpr float markerRadius = 7.0f; // the glow's; the dot is half as wide

    juce::Point<float> markerCentre() const noexcept;
    void repaintMarker();
    std::array<float, 6> shownSettings {};
    CachedLayer screen; // repainted every tick; the glass only changes with the size

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelocityCurveDisplay)
};

} // namespace tamberlo
