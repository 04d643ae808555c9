#pragma once

#include "CachedLayer.h"
#include "OverlayBlender.h"
#include "WaveformHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <vector>

namespace tamberlo
{

class TamberloProcessor;

/** The scrolling -60...0 dB oscilloscope: input, output, detection and threshold traces, gain reduction,
    gate lane and hit markers, with a draggable threshold line and wheel zoom of the time axis.
    Fed with the engine's records by the editor's refresh; message thread only.

    Everything that scrolls is kept in a picture at the device resolution. A paint moves that picture by
    the whole device pixels the new frames account for and draws only the columns that changed; the time
    axis advances in whole device pixels, so the remainder waits for the next paint and nothing drifts. The
    threshold line, legend, freeze label and glass are laid over it on every paint, into a composed picture
    that the window then copies: the glass is blended by an OverlayBlender, not pixel by pixel by JUCE. */
class WaveformDisplay : public juce::Component,
                        public juce::SettableTooltipClient
{
public:
    static constexpr double minTimeSpan = 0.5, maxTimeSpan = 10.0;

    explicit WaveformDisplay (TamberloProcessor& processor);

    /** Both are ignored while frozen. */
    void addFrame (const DisplayFrame& frame);
    void addHit (const HitEvent& event);

    const WaveformHistory& getHistory() const noexcept { return history; }

    /** Once per editor tick: repaints when anything shown changed since the last paint. */
    void tick();

    /** Makes the next paint draw the whole picture again, for a change the display cannot see itself
        (how markers are styled, for instance). */
    void invalidatePicture() noexcept { picture.valid = false; }

    juce::Rectangle<float> getPlotArea() const noexcept;
    juce::Rectangle<float> getLaneArea() const noexcept;
    float dbToY (float db) const noexcept;
    float yToDb (float y) const noexcept;
    bool isOverThresholdLine (juce::Point<float> position) const noexcept;

    void paint (juce::Graphics&) override;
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
    /** The visible time window, advanced in whole device pixels. */
    struct TimeAxis
    {
        TimeAxis (const WaveformDisplay&, float scale);

        double sampleRate, spanSamples, samplesPerColumn, samplesPerPixel;
        int samplesPerFrame;
        float scale;
        juce::Rectangle<float> plot;
        int64_t step;   // device pixels since the engine's reset at the plot's right edge
        double now;     // the time at the right edge: the newest frame's end, down to whole device pixels

        double deviceX (double time) const noexcept { return (double) plot.getRight() * scale + time / samplesPerPixel - (double) step; }
        double columnDeviceX (int64_t column) const noexcept { return deviceX ((double) column * samplesPerColumn); }
        int64_t columnAt (double deviceXPosition) const noexcept;
    };

    /** What the picture was drawn for; any difference but time moving on redraws all of it. */
    struct PictureKey
    {
        int width = 0, height = 0;
        float scale = 0.0f;
        double spanSamples = 0.0;
        int samplesPerFrame = 0;
        bool gateEnabled = false;
        uint64_t discontinuities = 0;

        bool operator== (const PictureKey& o) const noexcept;
    };

    /** What the threshold's sprite was drawn for. */
    struct ThresholdKey
    {
        float value = 0.0f;
        bool highlighted = false;
        juce::Range<int> rows;
        int width = 0;
        float scale = 0.0f;

        bool operator== (const ThresholdKey& o) const noexcept;
    };

    struct Picture
    {
        juce::Image image, background; // the screen with its level grid stays put under what scrolls
        juce::Image scratch;           // a band and the shapes crossing its edges, drawn whole
        juce::Image composed;          // the picture with the threshold and the glass over it, as shown
        juce::Image thresholdBand;     // the rows of the picture that the threshold crosses, with the threshold
        ThresholdKey thresholdKey;
        PictureKey key;
        int64_t step = 0, lastFrameIndex = -1;
        uint64_t hitsAdded = 0;
        bool valid = false;
    };

    /** What the last paint showed, for tick() to repaint only after a change. */
    struct Shown
    {
        int64_t lastFrameIndex = -1;
        uint64_t hitsAdded = 0, discontinuities = 0;
        float threshold = 0.0f;
        bool gateEnabled = false, frozen = false;
        double timeSpanSeconds = 0.0;
        bool operator== (const Shown& o) const noexcept;
    };

    float currentThreshold() const noexcept;
    bool isGateEnabled() const noexcept;
    Shown whatIsShown() const noexcept;

    void updatePicture (float scale);
    /** Lays the threshold and the glass over the picture's device rows that the clip shows. */
    void composePicture (float scale, juce::Range<int> deviceRows);
    /** The picture's device rows that the threshold's line and badge touch. */
    juce::Range<int> thresholdRowsAt (float scale) const;
    void drawWholePicture (const TimeAxis&, const PictureKey&);
    /** Draws everything that scrolls inside a band of device columns, over the background. */
    void drawColumns (const TimeAxis&, juce::Range<int> deviceColumns);
    /** The band widened to the whole of every grid label that crosses it. */
    juce::Range<int> reachOfCrossingLabels (const TimeAxis&, juce::Range<int> deviceColumns) const;
    juce::Range<int> hitExtent (const TimeAxis&, const HitEvent&) const;

    /** Calls visit (seconds, device x on the pixel grid) for every grid time on screen. */
    template <typename Visit>
    void forEachGridTime (const TimeAxis&, Visit&& visit) const;
    void drawTimeGrid (juce::Graphics&, const TimeAxis&, juce::Range<float> xs) const;
    // Both draw the scratch columns, the first of which is firstColumn.
    void drawTraces (juce::Graphics&, const TimeAxis&, int64_t firstColumn) const;
    void drawGateLane (juce::Graphics&, const TimeAxis&, int64_t firstColumn) const;
    void drawHitMarkers (juce::Graphics& deviceGraphics, const TimeAxis&, juce::Range<float> xs) const;
    /** The one place a marker's look is decided, for a hit at x = 0: its lines, drawn in place, and its
        label (badge, cross, match), drawn once into a sprite. */
    void drawHitMarkerLines (juce::Graphics&, const HitEvent&, juce::Rectangle<float> plot) const;
    void drawHitMarkerLabel (juce::Graphics&, const HitEvent&, juce::Rectangle<float> plot) const;

    /** A marker's label at the device resolution and where it lies from the marker's device pixel. A
        curve or a glyph moved by a fraction-free offset can still land on other subpixels; a blit cannot,
        so the labels look the same wherever the picture draws them, and cost a blit. */
    struct Sprite
    {
        juce::Image image;
        juce::Point<int> origin;
    };
    const Sprite& markerSprite (const HitEvent&, const TimeAxis&) const;
    void paintThreshold (juce::Graphics&) const;
    void paintLevelGrid (juce::Graphics&, juce::Rectangle<float> plot) const;

    TamberloProcessor& processor;
    juce::RangedAudioParameter* thresholdParam = nullptr;
    std::atomic<float>* thresholdValue = nullptr;
    std::atomic<float>* gateEnableValue = nullptr;

    WaveformHistory history;
    Picture picture;
    Shown shown;
    mutable std::vector<WaveformHistory::Column> columns; // scratch of the columns being drawn
    mutable std::map<int, Sprite> sprites;                // by outcome and value; drawn for the picture's key

    // Laid over the picture on every paint: legend, border and glass, and the same with the freeze label.
    CachedLayer overlay, frozenOverlay;
    OverlayBlender glass, thresholdSprite; // the glass, and the threshold's line and badge over their rows

    // Made once: a font made for every label would look its typeface up every time.
    const juce::Font labelFont { juce::FontOptions (10.0f) }, matchFont { juce::FontOptions (9.5f) },
                     badgeFont { juce::FontOptions (10.5f, juce::Font::bold) }, laneFont { juce::FontOptions (9.5f, juce::Font::bold) };

    bool draggingThreshold = false;
    bool hoveringThreshold = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};

} // namespace tamberlo
