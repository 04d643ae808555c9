#include "WaveformDisplay.h"

#include "DisplayHelpers.h"
#include "Drawing.h"
#include "processor/TamberloProcessor.h"

#include <cmath>

namespace tamberlo
{

namespace
{
    constexpr float minDb = -60.0f;
    constexpr float laneHeight = 14.0f;

    // How far the scrolling things reach from the x they are placed at (logical pixels): a marker's badge
    // to the left, its match percentage to the right, and a grid time's label both ways.
    constexpr float markerReachLeft = 14.0f, markerReachRight = 40.0f, labelReach = 26.0f;
    // Markers within this distance of the plot are drawn; further out they vanish.
    constexpr float markerMargin = 20.0f;
    // Device columns drawn beyond a band, where a cut edge's antialiasing differs.
    constexpr int cutMargin = 2;

    bool marksVelocity (HitOutcome outcome)
    {
        return outcome == HitOutcome::triggered || outcome == HitOutcome::learnedTarget || outcome == HitOutcome::testNote;
    }

    juce::Colour markerColour (const HitEvent& hit)
    {
        switch (hit.outcome)
        {
            case HitOutcome::learnedTarget:
            case HitOutcome::learnedBleed:  return Palette::violet;
            case HitOutcome::triggered:
            case HitOutcome::testNote:      return velocityColour (hit.velocity);
            case HitOutcome::rejectedMatch:
            case HitOutcome::rejectedSidechain:
            case HitOutcome::rejectedRetrigger:
            default:                        return Palette::red;
        }
    }

    /** Where a velocity marker's bar starts: the velocity's share of the plot's height. */
    float velocityTop (const HitEvent& hit, juce::Rectangle<float> plot)
    {
        return plot.getBottom() - (float) hit.velocity / 127.0f * plot.getHeight();
    }

    /** A velocity marker's badge, about x = 0: over the bar, but inside the plot. */
    juce::Rectangle<float> badgeArea (const HitEvent& hit, juce::Rectangle<float> plot)
    {
        return { -13.0f, std::max (velocityTop (hit, plot) - 9.0f, plot.getY() + 8.0f) - 7.5f, 26.0f, 15.0f };
    }

    juce::Font plainFont (float height) { return juce::Font (juce::FontOptions (height)); }
    juce::Font boldPlainFont (float height) { return juce::Font (juce::FontOptions (height, juce::Font::bold)); }

    /** The dashes of a horizontal or vertical dashed line with butt ends, as rectangles filled together:
        what a dashed stroke gives, without an edge table per dash. */
    void fillDashes (juce::Graphics& g, juce::Line<float> line, float dash, float gap, float thickness)
    {
        const bool vertical = juce::exactlyEqual (line.getStartX(), line.getEndX());
        const auto start = vertical ? line.getStartY() : line.getStartX();
        const auto end = vertical ? line.getEndY() : line.getEndX();
        juce::RectangleList<float> dashes;

        for (auto p = start; p < end; p += dash + gap)
        {
            const auto length = std::min (dash, end - p);
            dashes.addWithoutMerging (vertical ? juce::Rectangle<float> (line.getStartX() - thickness / 2.0f, p, thickness, length)
                                               : juce::Rectangle<float> (p, line.getStartY() - thickness / 2.0f, length, thickness));
        }

        g.fillRectList (dashes);
    }

    void paintLegend (juce::Graphics& g, juce::Rectangle<float> plot)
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

    /** What lies over the picture and never moves: legend, freeze label, border and glass. */
    CachedLayer::Draw overlayDrawing (const WaveformDisplay& display, bool frozen)
    {
        return [&display, frozen] (juce::Graphics& g, juce::Rectangle<float> area)
        {
            const auto plot = display.getPlotArea();
            paintLegend (g, plot);

            if (frozen)
            {
                g.setColour (Palette::violet);
                g.setFont (boldPlainFont (11.0f));
                g.drawText ("FROZEN", juce::Rectangle<float> (plot.getX() + 4.0f, 4.0f, 80.0f, 14.0f),
                            juce::Justification::centredLeft, false);
            }

            g.setColour (Palette::outline);
            g.drawRect (area, 1.0f);
            drawGlassOverlay (g, area, 6.0f);
        };
    }
}

//==============================================================================
WaveformDisplay::TimeAxis::TimeAxis (const WaveformDisplay& display, float scaleToUse)
    : sampleRate (displaySampleRate (display.processor.getEditorLink())),
      spanSamples (display.timeSpanSeconds * sampleRate),
      samplesPerFrame (displaySamplesPerFrame (display.processor.getEditorLink())),
      scale (scaleToUse),
      plot (display.getPlotArea())
{
    samplesPerColumn = spanSamples / std::max (1.0, (double) plot.getWidth());
    samplesPerPixel = samplesPerColumn / scale;

    // The newest frame's end, down to whole device pixels: the rest shows once it makes a pixel.
    const auto newest = (double) (display.history.getLastFrameIndex() + 1) * samplesPerFrame;
    step = (int64_t) std::floor (newest / samplesPerPixel);
    now = (double) step * samplesPerPixel;
}

int64_t WaveformDisplay::TimeAxis::columnAt (double deviceXPosition) const noexcept
{
    return (int64_t) std::floor ((deviceXPosition - (double) plot.getRight() * scale + (double) step) / scale);
}

bool WaveformDisplay::PictureKey::operator== (const PictureKey& o) const noexcept
{
    return width == o.width && height == o.height && juce::exactlyEqual (scale, o.scale)
        && juce::exactlyEqual (spanSamples, o.spanSamples) && samplesPerFrame == o.samplesPerFrame
        && gateEnabled == o.gateEnabled && discontinuities == o.discontinuities;
}

bool WaveformDisplay::Shown::operator== (const Shown& o) const noexcept
{
    return lastFrameIndex == o.lastFrameIndex && hitsAdded == o.hitsAdded && discontinuities == o.discontinuities
        && juce::exactlyEqual (threshold, o.threshold) && gateEnabled == o.gateEnabled && frozen == o.frozen
        && juce::exactlyEqual (timeSpanSeconds, o.timeSpanSeconds);
}

//==============================================================================
WaveformDisplay::WaveformDisplay (TamberloProcessor& p)
    : processor (p),
      thresholdParam (p.parameters.getParameter (keyOf (ParamId::threshold))),
      thresholdValue (p.parameters.getRawParameterValue (keyOf (ParamId::threshold))),
      gateEnableValue (p.parameters.getRawParameterValue (keyOf (ParamId::gateEnable))),
      overlay (overlayDrawing (*this, false), CachedLayer::Coverage::composedByOwner, "WaveformDisplay overlay"),
      frozenOverlay (overlayDrawing (*this, true), CachedLayer::Coverage::composedByOwner, "WaveformDisplay frozen overlay")
{
    setOpaque (true);
}

void WaveformDisplay::addFrame (const DisplayFrame& frame)
{
    if (! frozen)
        history.addFrame (frame);
}

void WaveformDisplay::addHit (const HitEvent& event)
{
    if (! frozen)
        history.addHit (event);
}

WaveformDisplay::Shown WaveformDisplay::whatIsShown() const noexcept
{
    return { history.getLastFrameIndex(), history.getHitsAdded(), history.getDiscontinuities(),
             currentThreshold(), isGateEnabled(), frozen, timeSpanSeconds };
}

void WaveformDisplay::tick()
{
    // The repaint asked for here shows at least this state, whenever the window gets to paint.
    if (const auto now = whatIsShown(); ! (now == shown))
    {
        shown = now;
        repaint();
    }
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
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    {
        // Hits older than the span plus a second can never show again.
        const TimeAxis axis (*this, scale);
        history.dropHitsBefore ((double) (history.getLastFrameIndex() + 1) * axis.samplesPerFrame
                                - axis.spanSamples - axis.sampleRate);
    }

    updatePicture (scale);
    shown = whatIsShown();

    const auto clip = g.getClipBounds();
    composePicture (scale, { std::max (0, (int) std::floor ((float) clip.getY() * scale) - 1),
                             (int) std::ceil ((float) clip.getBottom() * scale) + 1 });

    // The composed picture is at the device resolution already: a plain copy on whole device pixels.
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (picture.composed, juce::AffineTransform::scale (1.0f / scale));
}

void WaveformDisplay::composePicture (float scale, juce::Range<int> deviceRows)
{
    const auto& source = picture.image;
    if (picture.composed.getWidth() != source.getWidth() || picture.composed.getHeight() != source.getHeight())
        picture.composed = juce::Image (juce::Image::RGB, source.getWidth(), source.getHeight(), false, juce::SoftwareImageType());

    const auto& overlayImage = (frozen ? frozenOverlay : overlay).getImage (getLocalBounds(), scale);
    if (! glass.isPreparedFor (overlayImage))
        glass.prepare (overlayImage);

    // The threshold's line and badge lie under the glass: their rows take the picture, the threshold and
    // then the glass; every other row takes the picture and the glass in one pass.
    deviceRows = deviceRows.getIntersectionWith ({ 0, source.getHeight() });
    const auto allThresholdRows = thresholdValue != nullptr ? thresholdRowsAt (scale) : juce::Range<int>();
    const auto thresholdRows = allThresholdRows.getIntersectionWith (deviceRows);

    if (thresholdRows.isEmpty())
    {
        glass.blend (source, 0, picture.composed, deviceRows);
        return;
    }

    glass.blend (source, 0, picture.composed, { deviceRows.getStart(), thresholdRows.getStart() });
    glass.blend (source, 0, picture.composed, { thresholdRows.getEnd(), deviceRows.getEnd() });

    // The threshold is drawn once into a sprite of its rows, again only when it moves or lights up.
    const ThresholdKey key { currentThreshold(), hoveringThreshold || draggingThreshold, allThresholdRows,
                             source.getWidth(), scale };
    if (! (key == picture.thresholdKey))
    {
        juce::Image sprite (juce::Image::ARGB, source.getWidth(), allThresholdRows.getLength(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (sprite);
            g.addTransform (juce::AffineTransform::scale (scale).translated (0.0f, (float) -allThresholdRows.getStart()));
            paintThreshold (g);
        }
        thresholdSprite.prepare (sprite);
        picture.thresholdKey = key;
    }

    auto& band = picture.thresholdBand;
    if (band.getWidth() != source.getWidth() || band.getHeight() != allThresholdRows.getLength())
        band = juce::Image (juce::Image::RGB, source.getWidth(), allThresholdRows.getLength(), false, juce::SoftwareImageType());

    const juce::Range<int> bandRows (thresholdRows.getStart() - allThresholdRows.getStart(), thresholdRows.getEnd() - allThresholdRows.getStart());
    thresholdSprite.blend (source, -allThresholdRows.getStart(), band, bandRows);
    glass.blend (band, allThresholdRows.getStart(), picture.composed, thresholdRows);
}

juce::Range<int> WaveformDisplay::thresholdRowsAt (float scale) const
{
    // The line's dashes reach 0.75 below it, the badge 18 above.
    const auto y = dbToY (currentThreshold());
    return juce::Range<int> ((int) std::floor ((y - 18.0f) * scale) - 1, (int) std::ceil ((y + 1.0f) * scale) + 1)
               .getIntersectionWith ({ 0, picture.image.getHeight() });
}

bool WaveformDisplay::ThresholdKey::operator== (const ThresholdKey& o) const noexcept
{
    return juce::exactlyEqual (value, o.value) && highlighted == o.highlighted && rows == o.rows && width == o.width
        && juce::exactlyEqual (scale, o.scale);
}

void WaveformDisplay::updatePicture (float scale)
{
    const TimeAxis axis (*this, scale);
    const PictureKey key { (int) std::ceil ((float) getWidth() * scale), (int) std::ceil ((float) getHeight() * scale),
                           scale, axis.spanSamples, axis.samplesPerFrame, isGateEnabled(),
                           history.getDiscontinuities() };
    const auto shift = axis.step - picture.step;

    if (! picture.valid || ! (key == picture.key) || shift < 0 || shift >= key.width)
    {
        drawWholePicture (axis, key);
        return;
    }

    const auto& hits = history.getHits();
    const auto newHits = (size_t) std::min ((uint64_t) hits.size(), history.getHitsAdded() - picture.hitsAdded);
    const auto newFrames = history.getLastFrameIndex() != picture.lastFrameIndex;
    const auto width = key.width;
    juce::SparseSet<int> changed;

    if (shift > 0)
    {
        picture.image.moveImageSection (0, 0, (int) shift, 0, width - (int) shift, key.height);

        // Near the plot's left edge markers and grid times vanish, and at its right edge grid times
        // appear with labels reaching back: both margins are drawn again.
        changed.addRange ({ 0, (int) std::ceil ((axis.plot.getX() + markerReachRight) * scale) });
        changed.addRange ({ (int) std::floor ((axis.plot.getRight() - labelReach) * scale) - (int) shift - 1, width });
    }

    if (newFrames)
    {
        // The first column that took new frames moves the segments on both sides of its neighbour
        // and that neighbour's mitred joint (at most 3 thicknesses long).
        const auto firstNew = (int64_t) std::floor ((double) (picture.lastFrameIndex + 1) * axis.samplesPerFrame
                                                    / axis.samplesPerColumn);
        changed.addRange ({ (int) std::floor (axis.columnDeviceX (firstNew - 2) - 5.0 * scale), width });
    }

    for (auto i = hits.size() - newHits; i < hits.size(); ++i)
        changed.addRange (hitExtent (axis, hits[i]));

    for (int i = 0; i < changed.getNumRanges(); ++i)
        if (const auto range = changed.getRange (i).getIntersectionWith ({ 0, width }); ! range.isEmpty())
            drawColumns (axis, range);

    picture.step = axis.step;
    picture.lastFrameIndex = history.getLastFrameIndex();
    picture.hitsAdded = history.getHitsAdded();
}

void WaveformDisplay::drawWholePicture (const TimeAxis& axis, const PictureKey& key)
{
    if (key.width != picture.key.width || key.height != picture.key.height || ! juce::exactlyEqual (key.scale, picture.key.scale)
        || ! picture.image.isValid())
    {
        // Not cleared: drawing all its columns below copies the background over every pixel first.
        picture.image = juce::Image (juce::Image::RGB, key.width, key.height, false, juce::SoftwareImageType());
        picture.background = juce::Image (juce::Image::RGB, key.width, key.height, true, juce::SoftwareImageType());
        sprites.clear(); // drawn for the plot and the scale

        juce::Graphics g (picture.background);
        g.addTransform (juce::AffineTransform::scale (key.scale));
        drawScreen (g, getLocalBounds().toFloat(), 6.0f);
        paintLevelGrid (g, axis.plot);
    }

    picture.key = key;
    drawColumns (axis, { 0, key.width });
    picture.step = axis.step;
    picture.lastFrameIndex = history.getLastFrameIndex();
    picture.hitsAdded = history.getHitsAdded();
    picture.valid = true;
}

juce::Range<int> WaveformDisplay::hitExtent (const TimeAxis& axis, const HitEvent& hit) const
{
    const auto x = axis.deviceX ((double) hit.time);
    return { (int) std::floor (x - markerReachLeft * axis.scale) - 1, (int) std::ceil (x + markerReachRight * axis.scale) + 1 };
}

juce::Range<int> WaveformDisplay::reachOfCrossingLabels (const TimeAxis& axis, juce::Range<int> deviceColumns) const
{
    auto reach = deviceColumns;
    forEachGridTime (axis, [&] (double, double deviceX)
    {
        const juce::Range<int> extent ((int) std::floor (deviceX - labelReach * axis.scale) - 1,
                                       (int) std::ceil (deviceX + labelReach * axis.scale) + 1);
        if (extent.intersects (deviceColumns))
            reach = reach.getUnionWith (extent);
    });

    return reach;
}

void WaveformDisplay::drawColumns (const TimeAxis& axis, juce::Range<int> deviceColumns)
{
    // A shape cut by the clip differs from a whole one by antialiasing at the cut, a trace's edge as well
    // as a label's glyphs. So a band is drawn into a scratch picture together with a few columns beyond it
    // and the labels that cross it, whole, and only the band is kept: no kept pixel ever lies at a cut.
    // The picture's own edges cut everything alike in every drawing. Marker labels are blits, cut exactly.
    const auto height = picture.image.getHeight();
    const auto drawn = reachOfCrossingLabels (axis, deviceColumns).expanded (cutMargin)
                                                                  .getIntersectionWith ({ 0, picture.image.getWidth() });
    const auto inPlace = drawn == deviceColumns;

    if (! inPlace && (picture.scratch.getWidth() < drawn.getLength() || picture.scratch.getHeight() != height))
        picture.scratch = juce::Image (juce::Image::RGB, drawn.getLength(), height, false, juce::SoftwareImageType());

    {
        juce::Graphics g (inPlace ? picture.image : picture.scratch);
        g.setOrigin ({ inPlace ? 0 : -drawn.getStart(), 0 });
        g.reduceClipRegion (drawn.getStart(), 0, drawn.getLength(), height);
        g.drawImageAt (picture.background, 0, 0);

        const juce::Range<float> xs ((float) deviceColumns.getStart() / axis.scale, (float) deviceColumns.getEnd() / axis.scale);
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.addTransform (juce::AffineTransform::scale (axis.scale));
            drawTimeGrid (g, axis, xs);

            // The columns whose segments reach what is drawn, a mitred joint included, and only those by the plot.
            const auto plot = axis.plot;
            const auto reach = 5.0 * axis.scale;
            const auto first = std::max (axis.columnAt ((double) drawn.getStart() - reach) - 2,
                                         axis.columnAt ((double) plot.getX() * axis.scale) - 1);
            const auto last = std::min (axis.columnAt ((double) drawn.getEnd() + reach) + 2,
                                        axis.columnAt ((double) plot.getRight() * axis.scale) + 1);

            columns.resize ((size_t) std::max ((int64_t) 0, last - first + 1));
            history.getColumns (first, axis.samplesPerColumn, axis.samplesPerFrame, columns);

            if (! columns.empty())
                drawTraces (g, axis, first);
            drawGateLane (g, axis, first);
        }

        drawHitMarkers (g, axis, xs);
    }

    if (! inPlace)
    {
        juce::Graphics g (picture.image);
        g.drawImageAt (picture.scratch.getClippedImage ({ deviceColumns.getStart() - drawn.getStart(), 0, deviceColumns.getLength(), height }),
                       deviceColumns.getStart(), 0);
    }
}

//==============================================================================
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
    const double step = timeSpanSeconds > 5.0 ? 1.0 : (timeSpanSeconds > 1.5 ? 0.5 : 0.25);
    const auto start = (axis.now - axis.spanSamples) / axis.sampleRate;

    // Grid times count from the engine's last reset, so the labels scroll with the signal. Counted in
    // whole steps, so a time lands on the same pixel whichever paint draws it.
    for (auto i = (int64_t) std::ceil (start / step); (double) i * step * axis.sampleRate <= axis.now; ++i)
        visit ((double) i * step, std::floor (axis.deviceX ((double) i * step * axis.sampleRate)));
}

void WaveformDisplay::drawTimeGrid (juce::Graphics& g, const TimeAxis& axis, juce::Range<float> xs) const
{
    const auto plot = axis.plot;
    const auto lane = getLaneArea();
    g.setFont (labelFont);

    forEachGridTime (axis, [&] (double t, double deviceX)
    {
        const auto x = (float) (deviceX / axis.scale);
        if (x + labelReach < xs.getStart() || x - labelReach > xs.getEnd())
            return;

        // The lines cross the plot and the lane.
        if (lane.getBottom() > plot.getY())
        {
            g.setColour (Palette::grid.withAlpha (0.6f));
            g.fillRect (x, plot.getY(), 1.0f, lane.getBottom() - plot.getY());
        }

        g.setColour (Palette::textDim.withAlpha (0.7f));
        g.drawText (juce::String (t, 2) + "s", juce::Rectangle<float> (x - 25.0f, (float) ((int) lane.getBottom() + 2), 50.0f, 14.0f),
                    juce::Justification::centred, true);
    });
}

void WaveformDisplay::drawTraces (juce::Graphics& g, const TimeAxis& axis, int64_t firstColumn) const
{
    const auto plot = axis.plot;
    const auto bottom = plot.getBottom();

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (plot.getSmallestIntegerContainer());

    const auto dbY = [plot] (float db) { return plot.getY() + plot.getHeight() * -juce::jlimit (minDb, 0.0f, db) / -minDb; };
    const auto levelY = [dbY] (float gain) { return dbY (gainToDb (gain)); };
    const auto xOf = [&] (size_t i) { return (float) (axis.columnDeviceX (firstColumn + (int64_t) i) / axis.scale); };

    /** A filled shape between a baseline and the columns' values; a column without data lies on the baseline. */
    const auto area = [&] (float baseline, auto&& yOf)
    {
        juce::Path p;
        p.startNewSubPath (xOf (0), baseline);
        for (size_t i = 0; i < columns.size(); ++i)
            p.lineTo (xOf (i), columns[i].hasData ? yOf (columns[i]) : baseline);
        p.lineTo (xOf (columns.size() - 1), baseline);
        p.closeSubPath();
        return p;
    };

    /** A line through the columns with data; a column without data breaks it instead of bridging the gap. */
    const auto line = [&] (auto&& yOf)
    {
        juce::Path p;
        bool drawing = false;
        for (size_t i = 0; i < columns.size(); ++i)
        {
            if (! columns[i].hasData)
            {
                drawing = false;
                continue;
            }

            const juce::Point<float> point (xOf (i), yOf (columns[i]));
            if (drawing)
                p.lineTo (point);
            else
                p.startNewSubPath (point);
            drawing = true;
        }
        return p;
    };

    g.setColour (Palette::slate.withAlpha (0.45f));
    g.fillPath (area (bottom, [&] (const WaveformHistory::Column& c) { return levelY (c.input); }));

    g.setGradientFill (juce::ColourGradient::vertical (Palette::teal.withAlpha (0.55f), plot.getY(),
                                                       Palette::teal.withAlpha (0.12f), bottom));
    g.fillPath (area (bottom, [&] (const WaveformHistory::Column& c) { return levelY (c.output); }));

    g.setColour (Palette::yellow.withAlpha (0.85f));
    g.strokePath (line ([&] (const WaveformHistory::Column& c) { return levelY (c.detection); }),
                  juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    g.setColour (Palette::orange.withAlpha (0.8f));
    g.strokePath (line ([&] (const WaveformHistory::Column& c) { return dbY (c.threshold); }),
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Gain reduction hangs from the top: 24 dB fills the top 30 % of the plot; an empty column counts as 0.
    g.setColour (Palette::red.withAlpha (0.35f));
    g.fillPath (area (plot.getY(), [&] (const WaveformHistory::Column& c)
    {
        return plot.getY() + plot.getHeight() * juce::jlimit (0.0f, 1.0f, c.gainReduction / 24.0f) * 0.3f;
    }));
}

void WaveformDisplay::drawGateLane (juce::Graphics& g, const TimeAxis& axis, int64_t firstColumn) const
{
    const auto plot = axis.plot;
    const auto lane = getLaneArea();
    g.setColour (Palette::panel);
    g.fillRect (lane);

    const auto enabled = isGateEnabled();
    if (enabled && ! columns.empty())
    {
        // An open gate (gain 1) fills the lane, a closed one leaves it empty, and so does a missing frame.
        const auto xOf = [&] (size_t i) { return (float) (axis.columnDeviceX (firstColumn + (int64_t) i) / axis.scale); };
        juce::Path p;
        p.startNewSubPath (xOf (0), lane.getBottom());
        for (size_t i = 0; i < columns.size(); ++i)
            p.lineTo (xOf (i), lane.getBottom() - (columns[i].hasData ? columns[i].gate : 0.0f) * laneHeight);
        p.lineTo (xOf (columns.size() - 1), lane.getBottom());
        p.closeSubPath();

        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (lane.getSmallestIntegerContainer());
        g.setColour (Palette::teal.withAlpha ((juce::uint8) 0x80));
        g.fillPath (p);
    }

    g.setColour (Palette::textDim);
    g.setFont (laneFont);
    g.drawText (enabled ? "GATE" : "GATE OFF", juce::Rectangle<int> (0, (int) lane.getY(), 31, 14),
                juce::Justification::centredRight, true);
}

void WaveformDisplay::drawHitMarkers (juce::Graphics& deviceGraphics, const TimeAxis& axis, juce::Range<float> xs) const
{
    const auto plot = axis.plot;

    for (const auto& hit : history.getHits())
    {
        const auto pixel = std::floor (axis.deviceX ((double) hit.time));
        const auto x = (float) (pixel / axis.scale);
        if (x < plot.getX() - markerMargin || x > plot.getRight() + markerMargin
            || x + markerReachRight < xs.getStart() || x - markerReachLeft > xs.getEnd())
            continue;

        // Drawn about x = 0 and moved by whole device pixels: a marker is the same pixels in every paint.
        {
            juce::Graphics::ScopedSaveState saved (deviceGraphics);
            deviceGraphics.addTransform (juce::AffineTransform::scale (axis.scale).translated ((float) pixel, 0.0f));
            drawHitMarkerLines (deviceGraphics, hit, plot);
        }

        const auto& sprite = markerSprite (hit, axis);
        deviceGraphics.drawImageAt (sprite.image, (int) pixel + sprite.origin.x, sprite.origin.y);
    }
}

void WaveformDisplay::drawHitMarkerLines (juce::Graphics& g, const HitEvent& hit, juce::Rectangle<float> plot) const
{
    constexpr float x = 0.0f;

    if (marksVelocity (hit.outcome))
    {
        const auto colour = markerColour (hit);
        const auto top = velocityTop (hit, plot);

        g.setColour (colour.withAlpha ((juce::uint8) 0x59));
        g.fillRect (x, plot.getY(), 1.0f, plot.getHeight());
        g.setColour (colour.withAlpha ((juce::uint8) 0xE6));
        g.fillRect (x - 1.0f, top, 2.0f, plot.getBottom() - top);
        return;
    }

    g.setColour (markerColour (hit).withAlpha ((juce::uint8) 0x80));
    fillDashes (g, { x, plot.getY() + 14.0f, x, plot.getBottom() }, 3.0f, 3.0f, 1.0f);
}

void WaveformDisplay::drawHitMarkerLabel (juce::Graphics& g, const HitEvent& hit, juce::Rectangle<float> plot) const
{
    constexpr float x = 0.0f;
    const auto colour = markerColour (hit);

    if (marksVelocity (hit.outcome))
    {
        const auto badge = badgeArea (hit, plot);
        g.setColour (colour);
        g.fillRoundedRectangle (badge, 3.0f);
        g.setColour (Palette::background);
        g.setFont (badgeFont);
        g.drawText (hit.outcome == HitOutcome::testNote ? juce::String ("T") : juce::String (hit.velocity), badge,
                    juce::Justification::centred, true);
        return;
    }

    g.setColour (colour);
    g.drawLine (x - 4.0f, plot.getY() + 4.0f, x + 4.0f, plot.getY() + 12.0f, 1.8f);
    g.drawLine (x - 4.0f, plot.getY() + 12.0f, x + 4.0f, plot.getY() + 4.0f, 1.8f);

    if (hit.outcome == HitOutcome::rejectedMatch && hit.targetMatch >= 0.0f)
    {
        g.setFont (matchFont);
        g.drawText (juce::String (juce::roundToInt (hit.targetMatch)) + "%",
                    juce::Rectangle<float> (x + 5.0f, (float) ((int) (plot.getY() + 8.0f) - 6), 34.0f, 12.0f),
                    juce::Justification::centredLeft, true);
    }
}

const WaveformDisplay::Sprite& WaveformDisplay::markerSprite (const HitEvent& hit, const TimeAxis& axis) const
{
    // Everything a label's look depends on besides the plot and the scale, which clear the cache.
    const auto value = marksVelocity (hit.outcome) ? (int) hit.velocity
                     : hit.outcome == HitOutcome::rejectedMatch && hit.targetMatch >= 0.0f ? juce::roundToInt (hit.targetMatch) : -1;
    auto& sprite = sprites[((int) hit.outcome << 16) + (value & 0xFFFF)];
    if (sprite.image.isValid())
        return sprite;

    const auto plot = axis.plot;
    const auto logical = marksVelocity (hit.outcome)
                       ? badgeArea (hit, plot)
                       : juce::Rectangle<float> (-6.0f, plot.getY() + 1.0f, markerReachRight + 6.0f, 14.0f);
    const auto area = logical.transformedBy (juce::AffineTransform::scale (axis.scale)).getSmallestIntegerContainer().expanded (1);

    sprite.origin = area.getPosition();
    sprite.image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (sprite.image);
    g.addTransform (juce::AffineTransform::scale (axis.scale).translated (-area.toFloat().getPosition()));
    drawHitMarkerLabel (g, hit, plot);
    return sprite;
}

void WaveformDisplay::paintThreshold (juce::Graphics& g) const
{
    const auto plot = getPlotArea();
    const auto threshold = currentThreshold();
    const auto y = dbToY (threshold);

    g.setColour (Palette::orange.withAlpha (hoveringThreshold || draggingThreshold ? 1.0f : 0.85f));
    fillDashes (g, { plot.getX(), y, plot.getRight(), y }, 6.0f, 4.0f, 1.5f);

    // The badge shows the parameter's own value even when the line sits clamped at an edge.
    const juce::Rectangle<float> badge (plot.getX() + 4.0f, y - 18.0f, 92.0f, 15.0f);
    g.setColour (Palette::orange.withAlpha (0.9f));
    g.fillRoundedRectangle (badge, 3.0f);
    g.setColour (Palette::background);
    g.setFont (badgeFont);
    g.drawText ("THR " + juce::String (threshold, 1) + " dB", badge, juce::Justification::centred, true);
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
