#pragma once

#include "CachedLayer.h"
#include "RasterLayer.h"
#include "SpriteCache.h"
#include "engine/Telemetry.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <functional>
#include <vector>

namespace tamberlo
{

class TamberloProcessor;

/** The scrolling -60...0 dB oscilloscope: input, output, detection and threshold traces, gain reduction,
    gate lane and hit markers, with a draggable threshold line and wheel zoom of the time axis.
    Fed with the engine's records by the editor's refresh; message thread only. */
class WaveformDisplay : public juce::Component,
                        public juce::SettableTooltipClient
{
public:
    static constexpr int historySize = 32768; // > 30 s of frames at any rate, well over the 10 s span
    static constexpr size_t maxHits = 600;
    static constexpr double minTimeSpan = 0.5, maxTimeSpan = 10.0;

    explicit WaveformDisplay (TamberloProcessor& processor);

    /** Stores a frame by its index; a lower index than the last one means the engine restarted. */
    void addFrame (const DisplayFrame& frame);
    void addHit (const HitEvent& event);

    /** The stored frame for an index, or nullptr when its slot holds no frame of that index. */
    const DisplayFrame* findFrame (int64_t frameIndex) const noexcept;
    int64_t getLastFrameIndex() const noexcept { return lastFrameIndex; }
    const std::deque<HitEvent>& getHits() const noexcept { return hits; }

    juce::Rectangle<float> getPlotArea() const noexcept;
    juce::Rectangle<float> getLaneArea() const noexcept;
    float dbToY (float db) const noexcept;
    float yToDb (float y) const noexcept;
    bool isOverThresholdLine (juce::Point<float> position) const noexcept;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    std::function<void (double)> onTimeSpanChanged;

    // Written by the main panel, which repaints afterwards.
    double timeSpanSeconds = 3.0;
    bool frozen = false;

private:
    /** The visible time window in samples of the output timeline. */
    struct TimeAxis
    {
        double sampleRate, now, spanSamples;
        juce::Rectangle<float> plot;

        float toX (double time) const noexcept
        {
            return plot.getRight() - (float) ((now - time) / spanSamples) * plot.getWidth();
        }
    };

    /** Per-pixel-column aggregates of the frames in the visible span; reused between paints. */
    struct Columns
    {
        std::vector<float> input, output, detection, threshold, gate, gainReduction;
        std::vector<bool> hasData;
        std::vector<float> y; // one trace's positions at a time, for the raster
    };

    float currentThreshold() const noexcept;
    void aggregate (int samplesPerFrame, const TimeAxis& axis);
    template <typename Visit>
    void forEachGridTime (const TimeAxis&, Visit&& visit) const;

    // Into the layer, in this order.
    void paintTimeGrid (const TimeAxis&, juce::Rectangle<float> lane);
    void paintTraces (juce::Rectangle<float> plot);
    void paintThreshold (juce::Rectangle<float> plot, float threshold);
    void paintGateLane (juce::Rectangle<float> plot, juce::Rectangle<float> lane);
    void paintHits (const TimeAxis&);
    void paintLegend (juce::Rectangle<float> plot);

    // Cached with the screen: it depends only on the size.
    void paintLevelGrid (juce::Graphics&, juce::Rectangle<float> plot) const;
    bool isGateEnabled() const noexcept;

    TamberloProcessor& processor;
    juce::RangedAudioParameter* thresholdParam = nullptr;
    std::atomic<float>* thresholdValue = nullptr;
    std::atomic<float>* gateEnableValue = nullptr;

    std::vector<DisplayFrame> history;
    int64_t lastFrameIndex = -1;
    std::deque<HitEvent> hits;
    Columns columns;

    // Repainted every tick: the screen with its level grid, the glass and the marker parts come from
    // caches, and the picture is composed in one layer.
    CachedLayer screen, glass;
    SpriteCache sprites;
    RasterLayer layer;

    bool draggingThreshold = false;
    bool hoveringThreshold = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};

} // namespace tamberlo
