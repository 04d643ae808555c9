#include "WaveformDisplay.h"

#include "DisplayHelpers.h"
#include "Drawing.h"
#include "processor/TamberloProcessor.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tamberlo
{

namespace
{
    constexpr int64_t historyMask = WaveformDisplay::historySize - 1;
    constexpr float minDb = -60.0f;
    constexpr float laneHeight = 14.0f;

    juce::Font plainFont (float height) { return juce::Font (juce::FontOptions (height)); }
    juce::Font boldPlainFont (float height) { return juce::Font (juce::FontOptions (height, juce::Font::bold)); }

    /** The dashes of a horizontal or vertical dashed line with butt ends: the rectangles a dashed stroke
        would give, without building and flattening a stroke path. */
    template <typename FillRect>
    void forEachDash (juce::Line<float> line, float dash, float gap, float thickness, FillRect&& fillRect)
    {
        const bool vertical = juce::exactlyEqual (line.getStartX(), line.getEndX());
        const auto start = vertical ? line.getStartY() : line.getStartX();
        const auto end = vertical ? line.getEndY() : line.getEndX();

        for (auto p = start; p < end; p += dash + gap)
        {
            const auto length = std::min (dash, end - p);
            fillRect (vertical ? juce::Rectangle<float> (line.getStartX() - thickness / 2.0f, p, thickness, length)
                               : juce::Rectangle<float> (p, line.getStartY() - thickness / 2.0f, length, thickness));
        }
    }

    // What a cached sprite shows, in the top byte of its key.
    enum SpriteKind : uint64_t { noteBadge = 1, rejectionCross, rejectionDashes, matchLabel, thresholdBadge,
                                 timeLabel, laneLabel, legend, frozenLabel };

    /** A sprite drawn in a colour with a small number (a velocity, a percentage, a length). */
    uint64_t spriteKey (SpriteKind kind, juce::Colour colour, int64_t value)
    {
        const auto packed = (uint64_t) juce::jlimit ((int64_t) 0, (int64_t) 0xFFFFFF, value);
        return (uint64_t) kind << 56 | (uint64_t) colour.getARGB() << 24 | packed;
    }

    /** A sprite that shows a number of any size in a fixed colour (a grid time after hours of playing). */
    uint64_t numberKey (SpriteKind kind, int64_t value)
    {
        return (uint64_t) kind << 56 | ((uint64_t) value & 0x00FFFFFFFFFFFFFFu);
    }
}

WaveformDisplay::WaveformDisplay (TamberloProcessor& p)
    : processor (p),
      thresholdParam (p.parameters.getParameter (keyOf (ParamId::threshold))),
      thresholdValue (p.parameters.getRawParameterValue (keyOf (ParamId::threshold))),
      gateEnableValue (p.parameters.getRawParameterValue (keyOf (ParamId::gateEnable))),
      history ((size_t) historySize),
      screen ([this] (juce::Graphics& g, juce::Rectangle<float> area)
      {
          drawScreen (g, area, 6.0f);
          paintLevelGrid (g, getPlotArea()); // fixed for a size, so cached with the screen
      }),
      glass ([] (juce::Graphics& g, juce::Rectangle<float> area) { drawGlassOverlay (g, area, 6.0f); })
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
// Everything that scrolls or changes with the data is composed in one layer on a copy of the cached
// screen and blitted once; the texts that move or change follow through the graphics context.
void WaveformDisplay::paint (juce::Graphics& g)
{
    const auto sampleRate = displaySampleRate (processor);
    const auto samplesPerFrame = displaySamplesPerFrame (processor);
    const auto threshold = currentThreshold();
    const auto plot = getPlotArea();
    const auto lane = getLaneArea();
    const TimeAxis axis { sampleRate, (double) (lastFrameIndex + 1) * samplesPerFrame,
                          timeSpanSeconds * sampleRate, plot };
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    layer.begin (getLocalBounds(), scale, screen.getImage (getLocalBounds(), scale));
    paintTimeGrid (axis, lane);
    aggregate (samplesPerFrame, axis);
    paintTraces (plot);

    if (thresholdValue != nullptr)
        paintThreshold (plot, threshold);

    paintGateLane (plot, lane);
    paintHits (axis);
    paintLegend (plot);

    if (frozen)
    {
        layer.drawImage (sprites.get (spriteKey (frozenLabel, Palette::violet, 0), { 80.0f, 14.0f }, scale, [] (juce::Graphics& sprite)
        {
            sprite.setColour (Palette::violet);
            sprite.setFont (boldPlainFont (11.0f));
            sprite.drawText ("FROZEN", juce::Rectangle<float> (80.0f, 14.0f), juce::Justification::centredLeft, false);
        }), { plot.getX() + 4.0f, 4.0f });
    }

    // The outline as drawRect draws it, then the glass over everything: the display has no children.
    const auto bounds = getLocalBounds().toFloat();
    for (const auto& edge : { bounds.withHeight (1.0f), bounds.withTop (bounds.getBottom() - 1.0f),
                              bounds.reduced (0.0f, 1.0f).withWidth (1.0f), bounds.reduced (0.0f, 1.0f).withLeft (bounds.getRight() - 1.0f) })
        layer.fillRect (edge, Palette::outline);

    if (glass.getImage (getLocalBounds(), scale).isValid())
        for (const auto& piece : glass.getPieces())
            layer.drawImage (piece.image, piece.area.getPosition().toFloat() / scale);

    layer.paint (g);
}

void WaveformDisplay::paintOverChildren (juce::Graphics&)
{
    // The glass is composed last into the picture that paint blits: nothing is drawn between the two.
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

template <typename Visit>
void WaveformDisplay::forEachGridTime (const TimeAxis& axis, Visit&& visit) const
{
    const auto span = timeSpanSeconds;
    const double step = span > 5.0 ? 1.0 : (span > 1.5 ? 0.5 : 0.25);
    const auto start = (axis.now - axis.spanSamples) / axis.sampleRate;

    // Grid times count from the engine's last reset, so the labels scroll with the signal.
    for (auto t = std::ceil (start / step) * step; t * axis.sampleRate <= axis.now; t += step)
        visit (t, axis.toX (t * axis.sampleRate));
}

void WaveformDisplay::paintTimeGrid (const TimeAxis& axis, juce::Rectangle<float> lane)
{
    const auto plot = axis.plot;
    const auto lineColour = Palette::grid.withAlpha (0.6f);
    const auto labelColour = Palette::textDim.withAlpha (0.7f);

    forEachGridTime (axis, [&] (double t, float x)
    {
        // The lines cross the plot and the lane.
        if (lane.getBottom() > plot.getY())
            layer.fillRect ({ (float) (int) x, plot.getY(), 1.0f, lane.getBottom() - plot.getY() }, lineColour);

        const auto text = juce::String (t, 2) + "s";
        const auto key = numberKey (timeLabel, std::llround (t * 100.0));
        layer.drawImage (sprites.get (key, { 50.0f, 14.0f }, layer.getScale(), [&] (juce::Graphics& sprite)
        {
            sprite.setColour (labelColour);
            sprite.setFont (plainFont (10.0f));
            sprite.drawText (text, juce::Rectangle<float> (50.0f, 14.0f), juce::Justification::centred, true);
        }), { (float) ((int) x - 25), (float) ((int) lane.getBottom() + 2) });
    });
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

void WaveformDisplay::paintTraces (juce::Rectangle<float> plot)
{
    const auto count = columns.input.size();
    const auto bottom = plot.getBottom();
    layer.clipTo (plot.getSmallestIntegerContainer());

    const auto traceOf = [&] (const std::vector<float>& values, float missing, auto toY) -> const std::vector<float>&
    {
        columns.y.resize (count);
        for (size_t i = 0; i < count; ++i)
            columns.y[i] = columns.hasData[i] ? toY (values[i]) : missing;
        return columns.y;
    };
    const auto levelY = [this] (float gain) { return dbToY (gainToDb (gain)); };
    const auto gap = std::numeric_limits<float>::quiet_NaN();

    layer.fillToBaseline (traceOf (columns.input, bottom, levelY), plot.getX(), plot.getRight(), bottom, true,
                           Palette::slate.withAlpha (0.45f));
    layer.fillToBaseline (traceOf (columns.output, bottom, levelY), plot.getX(), plot.getRight(), bottom, true,
                           juce::ColourGradient::vertical (Palette::teal.withAlpha (0.55f), plot.getY(),
                                                           Palette::teal.withAlpha (0.12f), bottom));

    // Lines break where frames are missing instead of bridging the gap.
    layer.strokeTrace (traceOf (columns.detection, gap, levelY), plot.getX(), 1.2f, Palette::yellow.withAlpha (0.85f));
    layer.strokeTrace (traceOf (columns.threshold, gap, [this] (float db) { return dbToY (db); }), plot.getX(), 1.0f,
                        Palette::orange.withAlpha (0.8f));

    // Gain reduction hangs from the top: 24 dB fills the top 30 % of the plot; an empty column counts as 0.
    const auto reductionY = [plot] (float db) { return plot.getY() + plot.getHeight() * juce::jlimit (0.0f, 1.0f, db / 24.0f) * 0.3f; };
    layer.fillToBaseline (traceOf (columns.gainReduction, plot.getY(), reductionY), plot.getX(), plot.getRight(),
                           plot.getY(), false, Palette::red.withAlpha (0.35f));

    layer.resetClip();
}

void WaveformDisplay::paintThreshold (juce::Rectangle<float> plot, float threshold)
{
    const auto y = dbToY (threshold);
    const auto lineColour = Palette::orange.withAlpha (hoveringThreshold || draggingThreshold ? 1.0f : 0.85f);
    forEachDash ({ plot.getX(), y, plot.getRight(), y }, 6.0f, 4.0f, 1.5f,
                 [&] (juce::Rectangle<float> dash) { layer.fillRect (dash, lineColour); });

    // The badge shows the parameter's own value even when the line sits clamped at an edge.
    const auto text = "THR " + juce::String (threshold, 1) + " dB";
    const juce::Rectangle<float> badge (92.0f, 15.0f);
    uint32_t thresholdBits;
    std::memcpy (&thresholdBits, &threshold, sizeof (thresholdBits)); // the text follows the value exactly
    const auto key = numberKey (thresholdBadge, thresholdBits);
    layer.drawImage (sprites.get (key, { badge.getWidth(), badge.getHeight() }, layer.getScale(), [&] (juce::Graphics& sprite)
    {
        sprite.setColour (Palette::orange.withAlpha (0.9f));
        sprite.fillRoundedRectangle (badge, 3.0f);
        sprite.setColour (Palette::background);
        sprite.setFont (boldPlainFont (10.5f));
        sprite.drawText (text, badge, juce::Justification::centred, true);
    }), { plot.getX() + 4.0f, y - 18.0f });
}

void WaveformDisplay::paintGateLane (juce::Rectangle<float> plot, juce::Rectangle<float> lane)
{
    layer.fillRect (lane, Palette::panel);

    if (isGateEnabled())
    {
        // An open gate (gain 1) fills the lane, a closed one leaves it empty, and so does a missing frame.
        columns.y.resize (columns.gate.size());
        for (size_t i = 0; i < columns.gate.size(); ++i)
            columns.y[i] = lane.getBottom() - (columns.hasData[i] ? columns.gate[i] : 0.0f) * laneHeight;

        layer.fillToBaseline (columns.y, plot.getX(), plot.getRight(), lane.getBottom(), true,
                              Palette::teal.withAlpha ((juce::uint8) 0x80));
    }

    const auto enabled = isGateEnabled();
    layer.drawImage (sprites.get (spriteKey (laneLabel, Palette::textDim, enabled ? 1 : 0), { 31.0f, 14.0f }, layer.getScale(),
                                  [enabled] (juce::Graphics& sprite)
    {
        sprite.setColour (Palette::textDim);
        sprite.setFont (boldPlainFont (9.5f));
        sprite.drawText (enabled ? "GATE" : "GATE OFF", juce::Rectangle<float> (31.0f, 14.0f), juce::Justification::centredRight, true);
    }), { 0.0f, (float) (int) lane.getY() });
}

void WaveformDisplay::paintHits (const TimeAxis& axis)
{
    const auto plot = axis.plot;
    const auto oldest = axis.now - axis.spanSamples - axis.sampleRate;
    const auto scale = layer.getScale();
    const auto dashLength = plot.getBottom() - (plot.getY() + 14.0f);

    while (! hits.empty() && (double) hits.front().time < oldest)
        hits.pop_front();

    for (const auto& hit : hits)
    {
        const auto x = axis.toX ((double) hit.time);
        if (x < plot.getX() - 20.0f || x > plot.getRight() + 20.0f)
            continue;

        const auto outcome = hit.outcome;
        const bool isTest = outcome == HitOutcome::testNote;

        if (outcome == HitOutcome::triggered || outcome == HitOutcome::learnedTarget || isTest)
        {
            const auto colour = outcome == HitOutcome::learnedTarget ? Palette::violet : velocityColour (hit.velocity);
            const auto top = plot.getBottom() - (float) hit.velocity / 127.0f * plot.getHeight();

            layer.fillRect ({ (float) (int) x, plot.getY(), 1.0f, plot.getHeight() }, colour.withAlpha ((juce::uint8) 0x59));
            layer.fillRect ({ x - 1.0f, top, 2.0f, plot.getBottom() - top }, colour.withAlpha ((juce::uint8) 0xE6));

            const auto key = spriteKey (noteBadge, colour, isTest ? 0x1000 : hit.velocity);
            layer.drawImage (sprites.get (key, { 26.0f, 15.0f }, scale, [&] (juce::Graphics& sprite)
            {
                const juce::Rectangle<float> badge (26.0f, 15.0f);
                sprite.setColour (colour);
                sprite.fillRoundedRectangle (badge, 3.0f);
                sprite.setColour (Palette::background);
                sprite.setFont (boldPlainFont (10.5f));
                sprite.drawText (isTest ? juce::String ("T") : juce::String (hit.velocity), badge, juce::Justification::centred, true);
            }), { x - 13.0f, std::max (top - 9.0f, plot.getY() + 8.0f) - 7.5f });
            continue;
        }

        const auto colour = outcome == HitOutcome::learnedBleed ? Palette::violet : Palette::red;

        if (dashLength > 0.0f)
        {
            const auto key = spriteKey (rejectionDashes, colour, (int64_t) (dashLength * 16.0f));
            layer.drawImage (sprites.get (key, { 1.0f, dashLength }, scale, [&] (juce::Graphics& sprite)
            {
                sprite.setColour (colour.withAlpha ((juce::uint8) 0x80));
                forEachDash ({ 0.5f, 0.0f, 0.5f, dashLength }, 3.0f, 3.0f, 1.0f,
                             [&] (juce::Rectangle<float> dash) { sprite.fillRect (dash); });
            }), { x - 0.5f, plot.getY() + 14.0f });
        }

        layer.drawImage (sprites.get (spriteKey (rejectionCross, colour, 0), { 12.0f, 12.0f }, scale, [&] (juce::Graphics& sprite)
        {
            sprite.setColour (colour);
            sprite.drawLine (2.0f, 2.0f, 10.0f, 10.0f, 1.8f);
            sprite.drawLine (2.0f, 10.0f, 10.0f, 2.0f, 1.8f);
        }), { x - 6.0f, plot.getY() + 2.0f });

        if (outcome == HitOutcome::rejectedMatch && hit.targetMatch >= 0.0f)
        {
            const auto percent = juce::roundToInt (hit.targetMatch);
            layer.drawImage (sprites.get (spriteKey (matchLabel, colour, percent), { 34.0f, 12.0f }, scale, [&] (juce::Graphics& sprite)
            {
                sprite.setColour (colour);
                sprite.setFont (plainFont (9.5f));
                sprite.drawText (juce::String (percent) + "%", juce::Rectangle<float> (34.0f, 12.0f),
                                 juce::Justification::centredLeft, true);
            }), { (float) ((int) x + 5), (float) ((int) (plot.getY() + 8.0f) - 6) });
        }
    }
}

void WaveformDisplay::paintLegend (juce::Rectangle<float> plot)
{
    layer.drawImage (sprites.get (spriteKey (legend, Palette::textDim, 0), { 296.0f, 14.0f }, layer.getScale(), [] (juce::Graphics& sprite)
    {
        struct Item { const char* text; juce::Colour colour; float width; };
        const Item items[] = { { "INPUT", Palette::slate, 62.0f }, { "OUTPUT", Palette::teal, 68.0f },
                               { "DETECT", Palette::yellow, 66.0f }, { "THRESH", Palette::orange, 66.0f },
                               { "GR", Palette::red, 34.0f } };

        juce::Rectangle<float> strip (296.0f, 14.0f);
        sprite.setFont (boldPlainFont (10.0f));

        for (const auto& item : items)
        {
            const auto area = strip.removeFromLeft (item.width);
            const auto iw = area.getWidth();
            const auto swatch = std::min (iw, 10.0f);

            sprite.setColour (item.colour);
            sprite.fillRoundedRectangle (area.getX() + (swatch - 10.0f) / 2.0f, strip.getY() + 5.0f, 10.0f, 4.0f, 2.0f);
            sprite.setColour (Palette::textDim);
            sprite.drawText (item.text, juce::Rectangle<float> (area.getX() + swatch + 4.0f, strip.getY(),
                                                                std::max (iw - swatch - 4.0f, 0.0f), 14.0f),
                             juce::Justification::centredLeft, true);
        }
    }), { plot.getRight() - 300.0f, 4.0f });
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
