#include "WaveformDisplay.h"

#include "DisplayHelpers.h"
#include "Drawing.h"
#include "processor/TamberloProcessor.h"

#include <cmath>

namespace tamberlo
{

namespace
{
    constexpr int64_t historyMask = WaveformDisplay::historySize - 1;
    constexpr float minDb = -60.0f;
    constexpr float laneHeight = 14.0f;

    juce::Font plainFont (float height) { return juce::Font (juce::FontOptions (height)); }
    juce::Font boldPlainFont (float height) { return juce::Font (juce::FontOptions (height, juce::Font::bold)); }

    /** A dashed horizontal or vertical line with butt ends: the rectangles a dashed stroke would give,
        without building and flattening a stroke path for every marker. */
    void fillDashedLine (juce::Graphics& g, juce::Line<float> line, float dash, float gap, float thickness)
    {
        juce::RectangleList<float> dashes;
        const bool vertical = juce::exactlyEqual (line.getStartX(), line.getEndX());
        const auto start = vertical ? line.getStartY() : line.getStartX();
        const auto end = vertical ? line.getEndY() : line.getEndX();

        for (auto p = start; p < end; p += dash + gap)
        {
            const auto length = std::min (dash, end - p);
            dashes.addWithoutMerging (vertical ? juce::Rectangle<float> (line.getStartX() - thickness / 2.0f, p, thickness, length)
                                               : juce::Rectangle<float> (p, line.getStartY() - thickness / 2.0f, length, thickness));
        }

        g.fillRectList (dashes);
    }

    /** Builds a path through points one pixel column apart, leaving out the inner points of flat runs:
        the shape is the same, but silent or steady stretches cost one segment instead of hundreds. */
    class ColumnPath
    {
    public:
        void startNewSubPath (juce::Point<float> p)
        {
            flush();
            path.startNewSubPath (p);
            last = p;
        }

        void lineTo (juce::Point<float> p)
        {
            if (hasPending && juce::exactlyEqual (p.y, pending.y) && juce::exactlyEqual (pending.y, last.y))
            {
                pending = p;
                return;
            }

            flush();
            pending = p;
            hasPending = true;
        }

        juce::Path& finish()
        {
            flush();
            return path;
        }

    private:
        void flush()
        {
            if (! hasPending)
                return;

            path.lineTo (pending);
            last = pending;
            hasPending = false;
        }

        juce::Path path;
        juce::Point<float> last, pending;
        bool hasPending = false;
    };

    /** Filled area under a per-column level, dropping to the baseline where a column has no data. */
    template <typename YOf>
    juce::Path columnFill (juce::Rectangle<float> plot, float baseline, int count, YOf yOf)
    {
        ColumnPath path;
        path.startNewSubPath ({ plot.getX(), baseline });
        for (int i = 0; i < count; ++i)
            path.lineTo ({ plot.getX() + (float) i, yOf (i) });
        path.lineTo ({ plot.getRight(), baseline });
        auto& result = path.finish();
        result.closeSubPath();
        return std::move (result);
    }
}

WaveformDisplay::WaveformDisplay (TamberloProcessor& p)
    : processor (p),
      thresholdParam (p.parameters.getParameter ("threshold")),
      thresholdValue (p.parameters.getRawParameterValue ("threshold")),
      gateEnableValue (p.parameters.getRawParameterValue ("gateEnable")),
      history ((size_t) historySize),
      screen ([] (juce::Graphics& g, juce::Rectangle<float> area) { drawScreen (g, area, 6.0f); }),
      glass ([] (juce::Graphics& g, juce::Rectangle<float> area) { drawGlassOverlay (g, area, 6.0f); }),
      percentLabels (plainFont (9.5f), { 34.0f, 12.0f }, juce::Justification::centredLeft)
{
    setOpaque (true);
}

//==============================================================================
void WaveformDisplay::addFrame (const DisplayFrame& frame)
{
    if (frozen)
        return;

    if (frame.frameIndex < lastFrameIndex)
    {
        std::fill (history.begin(), history.end(), DisplayFrame {});
        hits.clear();
    }

    history[(size_t) (frame.frameIndex & historyMask)] = frame;
    lastFrameIndex = frame.frameIndex;
}

void WaveformDisplay::addHit (const HitEvent& event)
{
    if (frozen)
        return;

    hits.push_back (event);
    while (hits.size() > maxHits)
        hits.pop_front();
}

const DisplayFrame* WaveformDisplay::findFrame (int64_t frameIndex) const noexcept
{
    const auto& slot = history[(size_t) (frameIndex & historyMask)];
    return slot.frameIndex == frameIndex ? &slot : nullptr;
}

//==============================================================================
juce::Rectangle<float> WaveformDisplay::getPlotArea() const noexcept
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto x = std::min (w, 34.0f), y = std::min (h, 22.0f);
    return { x, y, (w - x) - std::min (w - x, 4.0f), (h - y) - std::min (h - y, 36.0f) };
}

juce::Rectangle<float> WaveformDisplay::getLaneArea() const noexcept
{
    const auto plot = getPlotArea();
    return { plot.getX(), plot.getBottom() + 4.0f, plot.getWidth(), laneHeight };
}

float WaveformDisplay::dbToY (float db) const noexcept
{
    const auto plot = getPlotArea();
    return plot.getY() + plot.getHeight() * -juce::jlimit (minDb, 0.0f, db) / -minDb;
}

float WaveformDisplay::yToDb (float y) const noexcept
{
    const auto plot = getPlotArea();
    if (plot.getHeight() <= 0.0f)
        return 0.0f; // no plot to map from; callers must not use this to set anything

    return -(juce::jlimit (plot.getY(), plot.getBottom(), y) - plot.getY()) * -minDb / plot.getHeight();
}

float WaveformDisplay::currentThreshold() const noexcept
{
    return thresholdValue != nullptr ? thresholdValue->load() : 0.0f;
}

bool WaveformDisplay::isGateEnabled() const noexcept
{
    return gateEnableValue != nullptr && gateEnableValue->load() > 0.5f;
}

bool WaveformDisplay::isOverThresholdLine (juce::Point<float> p) const noexcept
{
    const auto plot = getPlotArea();
    const auto top = plot.getY() - 6.0f;

    return p.x >= plot.getX() && p.x < plot.getRight()
        && p.y >= top && p.y < top + std::max (plot.getHeight() + 12.0f, 0.0f)
        && std::abs (p.y - dbToY (currentThreshold())) < 7.0f;
}

//==============================================================================
void WaveformDisplay::paint (juce::Graphics& g)
{
    const auto sampleRate = displaySampleRate (processor);
    const auto samplesPerFrame = displaySamplesPerFrame (processor);
    const auto threshold = currentThreshold();
    const auto plot = getPlotArea();
    const auto lane = getLaneArea();
    const TimeAxis axis { sampleRate, (double) (lastFrameIndex + 1) * samplesPerFrame,
                          timeSpanSeconds * sampleRate, plot };

    screen.paint (g, getLocalBounds());
    paintLevelGrid (g, plot);
    paintTimeGrid (g, axis, lane);
    aggregate (samplesPerFrame, axis);

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (plot.getSmallestIntegerContainer());
        paintTraces (g, plot);
    }

    if (thresholdValue != nullptr)
        paintThreshold (g, plot, threshold);

    paintGateLane (g, plot, lane);
    paintHits (g, axis);
    paintLegend (g, plot);

    if (frozen)
    {
        g.setColour (Palette::violet);
        g.setFont (boldPlainFont (11.0f));
        g.drawText ("FROZEN", juce::Rectangle<float> (plot.getX() + 4.0f, 4.0f, 80.0f, 14.0f),
                    juce::Justification::centredLeft, false);
    }

    g.setColour (Palette::outline);
    g.drawRect (getLocalBounds(), 1);
}

void WaveformDisplay::paintOverChildren (juce::Graphics& g)
{
    glass.paint (g, getLocalBounds());
}

void WaveformDisplay::paintLevelGrid (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    g.setFont (plainFont (10.0f));

    for (int db = 0; db >= -60; db -= 6)
    {
        const auto y = dbToY ((float) db);
        const bool major = db % 12 == 0;

        g.setColour (Palette::grid.withAlpha (major ? 1.0f : 0.5f));
        g.fillRect (plot.getX(), (float) (int) y, plot.getWidth(), 1.0f);

        if (major)
        {
            g.setColour (Palette::textDim);
            g.drawText (juce::String (db), juce::Rectangle<int> (0, (int) y - 7, 30, 14),
                        juce::Justification::centredRight, true);
        }
    }
}

void WaveformDisplay::paintTimeGrid (juce::Graphics& g, const TimeAxis& axis, juce::Rectangle<float> lane) const
{
    const auto span = timeSpanSeconds;
    const double step = span > 5.0 ? 1.0 : (span > 1.5 ? 0.5 : 0.25);
    const auto start = (axis.now - axis.spanSamples) / axis.sampleRate;
    const auto plot = axis.plot;

    g.setFont (plainFont (10.0f));

    // Grid times count from the engine's last reset, so the labels scroll with the signal.
    for (auto t = std::ceil (start / step) * step; t * axis.sampleRate <= axis.now; t += step)
    {
        const auto x = axis.toX (t * axis.sampleRate);

        if (lane.getBottom() > plot.getY())
        {
            g.setColour (Palette::grid.withAlpha (0.6f));
            g.fillRect ((float) (int) x, plot.getY(), 1.0f, lane.getBottom() - plot.getY());
        }

        g.setColour (Palette::textDim.withAlpha (0.7f));
        g.drawText (juce::String (t, 2) + "s",
                    juce::Rectangle<int> ((int) x - 25, (int) lane.getBottom() + 2, 50, 14),
                    juce::Justification::centred, true);
    }
}

void WaveformDisplay::aggregate (int samplesPerFrame, const TimeAxis& axis)
{
    const auto count = std::max (1, (int) axis.plot.getWidth());
    columns.input.assign ((size_t) count, 0.0f);
    columns.output.assign ((size_t) count, 0.0f);
    columns.detection.assign ((size_t) count, 0.0f);
    columns.threshold.assign ((size_t) count, -100.0f);
    columns.gate.assign ((size_t) count, 1.0f);
    columns.gainReduction.assign ((size_t) count, 0.0f);
    columns.hasData.assign ((size_t) count, false);

    const auto framesVisible = axis.spanSamples / samplesPerFrame;
    const auto framesPerColumn = framesVisible / count;
    const auto base = (int64_t) std::floor ((double) lastFrameIndex - framesVisible + 1.0);

    // Frames older than the ring cannot be stored any more, whatever span was asked for.
    const auto first = std::max ({ base, lastFrameIndex - (int64_t) historySize + 1, (int64_t) 0 });

    for (auto n = first; n <= lastFrameIndex; ++n)
    {
        const auto* frame = findFrame (n);
        if (frame == nullptr)
            continue;

        const auto k = (size_t) juce::jlimit (0, count - 1, (int) ((double) (n - base) / framesPerColumn));
        columns.input[k] = std::max (columns.input[k], frame->inputPeak);
        columns.detection[k] = std::max (columns.detection[k], frame->detectionPeak);
        columns.output[k] = std::max (columns.output[k], frame->outputPeak);
        columns.threshold[k] = frame->thresholdDb;
        columns.gate[k] = columns.hasData[k] ? std::min (columns.gate[k], frame->gateGainMean) : frame->gateGainMean;
        columns.gainReduction[k] = std::max (columns.gainReduction[k], frame->gainReductionPeakDb);
        columns.hasData[k] = true;
    }
}

void WaveformDisplay::paintTraces (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    const auto count = (int) columns.input.size();
    const auto bottom = plot.getBottom();

    auto levelY = [&] (const std::vector<float>& levels)
    {
        return [&, bottom] (int i) { return columns.hasData[(size_t) i] ? dbToY (gainToDb (levels[(size_t) i])) : bottom; };
    };

    g.setColour (Palette::slate.withAlpha (0.45f));
    g.fillPath (columnFill (plot, bottom, count, levelY (columns.input)));

    g.setGradientFill (juce::ColourGradient::vertical (Palette::teal.withAlpha (0.55f), plot.getY(),
                                                       Palette::teal.withAlpha (0.12f), bottom));
    g.fillPath (columnFill (plot, bottom, count, levelY (columns.output)));

    // Lines break where frames are missing instead of bridging the gap.
    auto strokeLine = [&] (auto valueToY, juce::Colour colour, float thickness)
    {
        ColumnPath path;
        bool drawing = false;
        for (int i = 0; i < count; ++i)
        {
            if (! columns.hasData[(size_t) i])
            {
                drawing = false;
                continue;
            }

            const juce::Point<float> point (plot.getX() + (float) i, valueToY ((size_t) i));
            if (drawing)
                path.lineTo (point);
            else
                path.startNewSubPath (point);
            drawing = true;
        }

        g.setColour (colour);
        g.strokePath (path.finish(), juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    };

    strokeLine ([&] (size_t i) { return dbToY (gainToDb (columns.detection[i])); }, Palette::yellow.withAlpha (0.85f), 1.2f);
    strokeLine ([&] (size_t i) { return dbToY (columns.threshold[i]); }, Palette::orange.withAlpha (0.8f), 1.0f);

    // Gain reduction hangs from the top: 24 dB fills the top 30 % of the plot.
    g.setColour (Palette::red.withAlpha (0.35f));
    g.fillPath (columnFill (plot, plot.getY(), count, [&] (int i)
    {
        return plot.getY() + plot.getHeight() * juce::jlimit (0.0f, 1.0f, columns.gainReduction[(size_t) i] / 24.0f) * 0.3f;
    }));
}

void WaveformDisplay::paintThreshold (juce::Graphics& g, juce::Rectangle<float> plot, float threshold) const
{
    const auto y = dbToY (threshold);

    g.setColour (Palette::orange.withAlpha (hoveringThreshold || draggingThreshold ? 1.0f : 0.85f));
    fillDashedLine (g, { plot.getX(), y, plot.getRight(), y }, 6.0f, 4.0f, 1.5f);

    // The badge shows the parameter's own value even when the line sits clamped at an edge.
    const juce::Rectangle<float> badge (plot.getX() + 4.0f, y - 18.0f, 92.0f, 15.0f);
    g.setColour (Palette::orange.withAlpha (0.9f));
    g.fillRoundedRectangle (badge, 3.0f);
    g.setColour (Palette::background);
    g.setFont (boldPlainFont (10.5f));
    g.drawText ("THR " + juce::String (threshold, 1) + " dB", badge, juce::Justification::centred, true);
}

void WaveformDisplay::paintGateLane (juce::Graphics& g, juce::Rectangle<float> plot, juce::Rectangle<float> lane) const
{
    g.setColour (Palette::panel);
    g.fillRect (lane);

    const bool enabled = isGateEnabled();
    if (enabled)
    {
        const auto count = (int) columns.gate.size();
        g.setColour (Palette::teal.withAlpha ((juce::uint8) 0x80));
        g.fillPath (columnFill (plot, lane.getBottom(), count, [&] (int i)
        {
            const auto gain = columns.hasData[(size_t) i] ? columns.gate[(size_t) i] : 0.0f;
            return lane.getBottom() - gain * laneHeight;
        }));
    }

    g.setColour (Palette::textDim);
    g.setFont (boldPlainFont (9.5f));
    g.drawText (enabled ? "GATE" : "GATE OFF", juce::Rectangle<int> (0, (int) lane.getY(), 31, 14),
                juce::Justification::centredRight, true);
}

void WaveformDisplay::paintHits (juce::Graphics& g, const TimeAxis& axis)
{
    const auto plot = axis.plot;
    const auto oldest = axis.now - axis.spanSamples - axis.sampleRate;

    while (! hits.empty() && (double) hits.front().time < oldest)
        hits.pop_front();

    for (const auto& hit : hits)
    {
        const auto x = axis.toX ((double) hit.time);
        if (x < plot.getX() - 20.0f || x > plot.getRight() + 20.0f)
            continue;

        const auto outcome = (HitOutcome) hit.outcome;
        const bool isTest = outcome == HitOutcome::testNote;

        if (outcome == HitOutcome::triggered || outcome == HitOutcome::learnedTarget || isTest)
        {
            const auto colour = outcome == HitOutcome::learnedTarget ? Palette::violet : velocityColour (hit.velocity);
            const auto top = plot.getBottom() - (float) hit.velocity / 127.0f * plot.getHeight();

            g.setColour (colour.withAlpha ((juce::uint8) 0x59));
            g.fillRect ((float) (int) x, plot.getY(), 1.0f, plot.getHeight());
            g.setColour (colour.withAlpha ((juce::uint8) 0xE6));
            g.fillRect (x - 1.0f, top, 2.0f, plot.getBottom() - top);

            const auto text = isTest ? juce::String ("T") : juce::String (hit.velocity);
            markers.draw (g, { x - 13.0f, std::max (top - 9.0f, plot.getY() + 8.0f) - 7.5f },
                          "badge " + colour.toString() + " " + text, { 26.0f, 15.0f }, [&] (juce::Graphics& sprite)
            {
                const juce::Rectangle<float> badge (0.0f, 0.0f, 26.0f, 15.0f);
                sprite.setColour (colour);
                sprite.fillRoundedRectangle (badge, 3.0f);
                sprite.setColour (Palette::background);
                sprite.setFont (boldPlainFont (10.5f));
                sprite.drawText (text, badge, juce::Justification::centred, true);
            });
            continue;
        }

        const auto colour = outcome == HitOutcome::learnedBleed ? Palette::violet : Palette::red;
        g.setColour (colour.withAlpha ((juce::uint8) 0x80));
        fillDashedLine (g, { x, plot.getY() + 14.0f, x, plot.getBottom() }, 3.0f, 3.0f, 1.0f);

        g.setColour (colour);
        g.drawLine (x - 4.0f, plot.getY() + 4.0f, x + 4.0f, plot.getY() + 12.0f, 1.8f);
        g.drawLine (x - 4.0f, plot.getY() + 12.0f, x + 4.0f, plot.getY() + 4.0f, 1.8f);

        if (outcome == HitOutcome::rejectedMatch && hit.targetMatch >= 0.0f)
        {
            percentLabels.draw (g, juce::String (juce::roundToInt (hit.targetMatch)) + "%",
                                { (float) ((int) x + 5), (float) ((int) (plot.getY() + 8.0f) - 6) });
        }
    }
}

void WaveformDisplay::paintLegend (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    struct Item { const char* text; juce::Colour colour; float width; };
    const Item items[] = { { "INPUT", Palette::slate, 62.0f }, { "OUTPUT", Palette::teal, 68.0f },
                           { "DETECT", Palette::yellow, 66.0f }, { "THRESH", Palette::orange, 66.0f },
                           { "GR", Palette::red, 34.0f } };

    juce::Rectangle<float> strip (plot.getRight() - 300.0f, 4.0f, 296.0f, 14.0f);
    g.setFont (boldPlainFont (10.0f));

    for (const auto& item : items)
    {
        const auto area = strip.removeFromLeft (item.width);
        const auto iw = area.getWidth();
        const auto swatch = std::min (iw, 10.0f);

        g.setColour (item.colour);
        g.fillRoundedRectangle (area.getX() + (swatch - 10.0f) / 2.0f, strip.getY() + 5.0f, 10.0f, 4.0f, 2.0f);
        g.setColour (Palette::textDim);
        g.drawText (item.text, juce::Rectangle<float> (area.getX() + swatch + 4.0f, strip.getY(),
                                                       std::max (iw - swatch - 4.0f, 0.0f), 14.0f),
                    juce::Justification::centredLeft, true);
    }
}

//==============================================================================
void WaveformDisplay::mouseMove (const juce::MouseEvent& e)
{
    const bool over = isOverThresholdLine (e.position);
    if (over == hoveringThreshold)
        return;

    hoveringThreshold = over;
    setMouseCursor (over ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void WaveformDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (thresholdParam == nullptr || ! isOverThresholdLine (e.position))
        return;

    draggingThreshold = true;
    thresholdParam->beginChangeGesture();
}

void WaveformDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (! draggingThreshold)
        return;

    // A display too short to have a plot maps no position to a level: keep the parameter as it is.
    if (getPlotArea().getHeight() <= 0.0f)
        return;

    const auto& range = thresholdParam->getNormalisableRange();
    thresholdParam->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (yToDb (e.position.y))));
    repaint();
}

void WaveformDisplay::mouseUp (const juce::MouseEvent&)
{
    if (! draggingThreshold)
        return;

    thresholdParam->endChangeGesture();
    draggingThreshold = false;
}

void WaveformDisplay::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Wheel up zooms in; any other movement, a purely horizontal one included, zooms out.
    const auto factor = wheel.deltaY > 0.0f ? 0.85 : 1.0 / 0.85;
    timeSpanSeconds = juce::jlimit (minTimeSpan, maxTimeSpan, timeSpanSeconds * factor);

    if (onTimeSpanChanged)
        onTimeSpanChanged (timeSpanSeconds);

    repaint();
}

} // namespace tamberlo
