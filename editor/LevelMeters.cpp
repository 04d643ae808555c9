/*
 * Draws and animates the three meter columns. setLevels feeds each tick's peaks through the
 * ballistics, compares the 0...1 fills that would be drawn with those last shown, and repaints
 * only the columns whose fills changed. paint copies the parent's backdrop when one is set, blits
 * the cached look (labels, wells and unlit segments, drawn by paintLook), then draws the lit
 * segments of the columns the clip reaches. forEachSegment gives the look and the lit pass the
 * same geometry and colours, so each lit segment sits exactly over its unlit one.
 */
#include "LevelMeters.h"

#include "DisplayHelpers.h"
#include "Drawing.h"

#include <algorithm>
#include <cmath>

namespace tamberlo
{

namespace
{
    // Segments are 3 px tall on a 4 px pitch, which leaves a 1 px gap between them; the 0.25
    // factor in the segment count matches this pitch.
    constexpr float segmentPitch = 4.0f, segmentHeight = 3.0f;

    /** A column's segments, bottom up for a level and top down for gain reduction: (area, colour) each. */
    template <typename Visit>
    void forEachSegment (juce::Rectangle<float> column, bool gainReduction, Visit&& visit)
    {
        // The bottom 14 px, or the whole column if it is shorter, hold the label; the well above
        // is inset by 2 px on each side.
        const auto meterHeight = column.getHeight() - std::min (column.getHeight(), 14.0f);
        const juce::Rectangle<float> inner (column.getX() + 2.0f, column.getY() + 2.0f,
                                            std::max (column.getWidth() - 4.0f, 0.0f), std::max (meterHeight - 4.0f, 0.0f));
        // One segment per 4 px of inner height, counting the gap the last segment lacks. For the
        // 310 px tall meters the inner height is 292 px, which gives (292 + 1) / 4 = 73 segments.
        // At least one segment is always produced.
        const auto count = std::max ((int) ((inner.getHeight() + 1.0f) * 0.25f), 1);

        for (int i = 0; i < count; ++i)
        {
            // position is the segment's centre as a fraction of the column. With 73 segments,
            // segment 55 sits at 55.5 / 73 ≈ 0.76, so a level bar colours it orange; above 0.9
            // segments are red.
            const auto position = ((float) i + 0.5f) / (float) count;
            if (gainReduction)
                visit (i, count, position, juce::Rectangle<float> (inner.getX(), inner.getY() + segmentPitch * (float) i, inner.getWidth(), segmentHeight),
                       Palette::red);
            else
                visit (i, count, position, juce::Rectangle<float> (inner.getX(), inner.getBottom() - segmentPitch * (float) (i + 1) + 1.0f,
                                                                   inner.getWidth(), segmentHeight),
                       position > 0.9f ? Palette::red : (position > 0.75f ? Palette::orange : Palette::teal));
        }
    }

    /** What a column shows with no level: its label, its well and every segment unlit. */
    void paintColumnLook (juce::Graphics& g, juce::Rectangle<float> column, const char* label, bool gainReduction)
    {
        const auto labelHeight = std::min (column.getHeight(), 14.0f);
        const auto meterHeight = column.getHeight() - labelHeight;

        g.setColour (Palette::accent.withAlpha ((juce::uint8) 217));
        g.setFont (boldFont (9.0f, 0.06f));
        g.drawText (label, juce::Rectangle<float> (column.getX() - 4.0f, column.getY() + meterHeight,
                                                   column.getWidth() + 8.0f, labelHeight),
                    juce::Justification::centred, false);

        drawWell (g, { column.getX(), column.getY(), column.getWidth(), meterHeight }, 2.0f);

        forEachSegment (column, gainReduction, [&] (int, int, float, juce::Rectangle<float> segment, juce::Colour colour)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 26));
            g.fillRect (segment);
        });
    }

    /** The lit segments over the look: a lit one covers its unlit self, and its glow only the gaps beside it. */
    void paintLitSegments (juce::Graphics& g, juce::Rectangle<float> column, float value, float hold, bool gainReduction)
    {
        // Levels map -60 dB to 0 and 0 dB to 1, so -30 dB fills 0.5. Gain reduction maps 0...24 dB
        // onto 0...1, so 12 dB also fills 0.5.
        const auto fill = gainReduction ? juce::jlimit (0.0f, 1.0f, value / 24.0f)
                                        : juce::jlimit (0.0f, 1.0f, (value + 60.0f) / 60.0f);
        const auto holdFill = juce::jlimit (0.0f, 1.0f, (hold + 60.0f) / 60.0f);

        forEachSegment (column, gainReduction, [&] (int i, int count, float position, juce::Rectangle<float> segment, juce::Colour colour)
        {
            // The hold mark lights one segment. With gain reduction, or with the hold at or below
            // -60 dB, there is none (-1). A holdFill of 1.0 would index count, so it is clamped to
            // the top segment.
            const auto holdSegment = gainReduction || holdFill <= 0.0f ? -1 : std::min ((int) (holdFill * (float) count), count - 1);
            // A segment is lit when the fill reaches its centre or when it is the hold segment.
            // With a fill of 0.5 and 73 segments, segments 0 to 36 light, since segment 36's
            // centre is exactly 0.5.
            if (fill < position && i != holdSegment)
                return;

            g.setColour (colour);
            g.fillRect (segment);
            g.setColour (colour.withAlpha ((juce::uint8) 64));
            g.fillRect (segment.getX() - 1.0f, segment.getY() - 0.5f, std::max (segment.getWidth() + 2.0f, 0.0f), 4.0f);
        });
    }
}

// levelDb jumps at once to a louder input and otherwise falls by fallPerTick per call. The hold is
// reset when the input reaches it; the counter only advances on quieter calls. The 61st quieter
// call in a row exceeds holdTicks and drops the hold to the current input.
void LevelMeters::Ballistics::update (float newDb) noexcept
{
    levelDb = std::max (levelDb - fallPerTick, newDb);

    if (newDb >= holdDb || ++holdTicksElapsed > holdTicks)
    {
        holdDb = newDb;
        holdTicksElapsed = 0;
    }
}

void LevelMeters::setLevels (float inputPeak, float outputPeak, float gainReductionDb)
{
    input.update (gainToDb (inputPeak));
    output.update (gainToDb (outputPeak));
    // Gain reduction has no hold. It follows the same rise-at-once rule and falls by grFallPerTick
    // per tick.
    grLevel = std::max (grLevel - grFallPerTick, gainReductionDb);

    // Only the columns whose bars moved: a column's repaint is a third of the meters'.
    const auto fills = visibleFills();
    const auto columns = columnAreas();
    for (size_t column = 0; column < columns.size(); ++column)
    {
        // Fills come in pairs per column: 0 and 1 are the input level and hold, 2 and 3 the
        // output, and 4 is gain reduction alone. The min therefore makes the last column compare a
        // single value.
        const auto first = 2 * column, last = std::min (first + 2, fills.size());
        if (! std::equal (fills.begin() + (long) first, fills.begin() + (long) last, shownFills.begin() + (long) first))
            repaint (columns[column].getSmallestIntegerContainer());
    }
    // Stored after the loop, so every column is compared against the previous tick's fills.
    shownFills = fills;
}

// Splits the width, less 2 px on each side, into three columns separated by 2 px gaps; the GR
// column takes the rounding remainder. For the 60 px meters: available 56, columnWidth 17, IN 17
// at x 2, OUT 17 at x 21, GR 18 at x 40. The mins keep the widths from going negative when the
// meters are narrow.
std::array<juce::Rectangle<float>, 3> LevelMeters::columnAreas() const noexcept
{
    const auto height = (float) std::max (getHeight(), 0);
    auto available = std::max (getWidth() - 4, 0);
    const auto columnWidth = std::max ((available - 4) / 3, 0);

    const auto inWidth = std::min (available, columnWidth);
    available -= inWidth;
    const auto gap1 = std::min (available, 2);
    const auto outWidth = std::min (available - gap1, columnWidth);
    available -= gap1 + outWidth;
    const auto gap2 = std::min (available, 2);
    const auto grWidth = available - gap2;

    const auto inX = 2.0f, outX = inX + (float) (inWidth + gap1), grX = outX + (float) (outWidth + gap2);
    return { juce::Rectangle<float> { inX, 0.0f, (float) inWidth, height }, { outX, 0.0f, (float) outWidth, height },
             { grX, 0.0f, (float) grWidth, height } };
}

std::array<float, 5> LevelMeters::visibleFills() const noexcept
{
    // Uses the same mappings as paintLitSegments, so the comparison in setLevels repaints exactly
    // when the drawing would differ.
    const auto level = [] (float db) { return juce::jlimit (0.0f, 1.0f, (db + 60.0f) / 60.0f); };
    return { level (input.levelDb), level (input.holdDb), level (output.levelDb), level (output.holdDb),
             juce::jlimit (0.0f, 1.0f, grLevel / 24.0f) };
}

void LevelMeters::paint (juce::Graphics& g)
{
    const auto columns = columnAreas();

    if (backdrop != nullptr)
    {
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        // Passes this component's bounds in parent coordinates, so that its part of the parent's
        // image can be copied at the physical pixel scale.
        paintBackdrop (g, backdrop (scale), getBounds(), scale);
    }

    // The wells and unlit segments change only with the size: blitted where the clip shows them.
    look.paint (g, getLocalBounds());

    const auto paintIfShown = [&] (size_t index, float value, float hold, bool gainReduction)
    {
        // Skips columns outside the clip, which after the partial repaints from setLevels are
        // often all but one.
        if (g.clipRegionIntersects (columns[index].getSmallestIntegerContainer()))
            paintLitSegments (g, columns[index], value, hold, gainReduction);
    };

    paintIfShown (0, input.levelDb, input.holdDb, false);
    paintIfShown (1, output.levelDb, output.holdDb, false);
    // A hold of 0 is passed only to fill the argument; for gain reduction holdSegment is always
    // -1.
    paintIfShown (2, grLevel, 0.0f, true);
}

void LevelMeters::setBackdrop (Backdrop backdropOfParent)
{
    backdrop = std::move (backdropOfParent);
    // JUCE does not paint the parent under an opaque component, so the meters are opaque only when
    // a backdrop is there to draw beneath them.
    setOpaque (backdrop != nullptr);
}

// Runs only when the look layer redraws its cache; the lit segments are never drawn here.
void LevelMeters::paintLook (juce::Graphics& g) const
{
    const auto columns = columnAreas();
    paintColumnLook (g, columns[0], "IN", false);
    paintColumnLook (g, columns[1], "OUT", false);
    paintColumnLook (g, columns[2], "GR", true);
}

} // namespace tamberlo
