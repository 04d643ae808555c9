#include "RasterLayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace tamberlo
{

namespace
{
    /** Integral of clamp(u, 0, limit) from 0 to g, without branches. */
    forcedinline float clampedIntegral (float g, float limit) noexcept
    {
        const auto v = std::max (0.0f, std::min (g, limit));
        return 0.5f * v * v + limit * std::max (0.0f, g - limit);
    }

    /** A covered share of a pixel as a blend weight of 0...256 (256 is exact full cover); NaN gives 0. */
    forcedinline uint16_t weightOf (float share) noexcept
    {
        return (uint16_t) (std::max (0.0f, std::min (share, 1.0f)) * 256.0f + 0.5f);
    }

    // The row blenders work on the bytes of premultiplied pixels in 16-bit arithmetic: the waveform blends
    // about a million pixels a paint, so four at a time where SSE2 is there (every x86-64), and the same
    // arithmetic one at a time elsewhere and for the remainder.

    /** One pixel: weighted colour over it, two channels at a time in 32-bit arithmetic. */
    forcedinline void blendOne (uint8_t* d, const uint8_t* c, uint16_t weight) noexcept
    {
        constexpr uint32_t evenBytes = 0x00ff00ffu;
        uint32_t pixel, colour;
        std::memcpy (&pixel, d, 4);
        std::memcpy (&colour, c, 4);

        const auto sourceEven = ((colour & evenBytes) * weight >> 8) & evenBytes;
        const auto sourceOdd = (((colour >> 8) & evenBytes) * weight >> 8) & evenBytes;
        const auto keep = 256u - (sourceOdd >> 16); // the alpha byte is the high odd one
        const auto even = sourceEven + (((pixel & evenBytes) * keep >> 8) & evenBytes);
        const auto odd = sourceOdd + ((((pixel >> 8) & evenBytes) * keep >> 8) & evenBytes);
        pixel = even | (odd << 8);
        std::memcpy (d, &pixel, 4);
    }

   #if defined (__SSE2__)
    /** Two pixels' channels as 16-bit lanes, weighted colour over destination. */
    forcedinline __m128i blendTwo (__m128i destination, __m128i colour, __m128i weights) noexcept
    {
        const auto source = _mm_srli_epi16 (_mm_mullo_epi16 (colour, weights), 8);
        const auto alpha = _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (source, 0xFF), 0xFF);
        const auto keep = _mm_sub_epi16 (_mm_set1_epi16 (256), alpha);
        return _mm_add_epi16 (source, _mm_srli_epi16 (_mm_mullo_epi16 (destination, keep), 8));
    }

    /** Four source pixels, weighted per pair of pixels (lanes of 16 bits), over four at d. */
    forcedinline void blendFour (uint8_t* d, __m128i source, __m128i lowWeights, __m128i highWeights) noexcept
    {
        const auto zero = _mm_setzero_si128();
        const auto pixels = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (d));
        const auto low = blendTwo (_mm_unpacklo_epi8 (pixels, zero), _mm_unpacklo_epi8 (source, zero), lowWeights);
        const auto high = blendTwo (_mm_unpackhi_epi8 (pixels, zero), _mm_unpackhi_epi8 (source, zero), highWeights);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (d), _mm_packus_epi16 (low, high));
    }
   #endif

    /** dest[i] = colour weighted by weights[i] (0...256), over dest[i]. */
    void blendRow (juce::PixelARGB* dest, const uint16_t* weights, int count, juce::PixelARGB colour) noexcept
    {
        auto* d = reinterpret_cast<uint8_t*> (dest);
        const auto* c = reinterpret_cast<const uint8_t*> (&colour);
        int i = 0;

       #if defined (__SSE2__)
        const auto colours = _mm_set1_epi32 ((int) colour.getNativeARGB());

        for (; i + 4 <= count; i += 4, d += 16)
        {
            // Above a trace most of a row weighs nothing.
            const auto w = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (weights + i));
            if (_mm_cvtsi128_si64 (w) == 0)
                continue;

            const auto pairs = _mm_unpacklo_epi16 (w, w); // w0 w0 w1 w1 w2 w2 w3 w3
            blendFour (d, colours, _mm_unpacklo_epi32 (pairs, pairs), _mm_unpackhi_epi32 (pairs, pairs));
        }
       #endif

        for (; i < count; ++i, d += 4)
            blendOne (d, c, weights[i]);
    }

    /** dest[i] = colour over dest[i] for a run of pixels; colour is already weighted. */
    void blendRun (juce::PixelARGB* dest, int count, juce::PixelARGB colour) noexcept
    {
        auto* d = reinterpret_cast<uint8_t*> (dest);
        const auto* c = reinterpret_cast<const uint8_t*> (&colour);
        int i = 0;

       #if defined (__SSE2__)
        const auto colours = _mm_set1_epi32 ((int) colour.getNativeARGB());
        const auto full = _mm_set1_epi16 (256);
        for (; i + 4 <= count; i += 4, d += 16)
            blendFour (d, colours, full, full);
       #endif

        for (; i < count; ++i, d += 4)
            blendOne (d, c, 256);
    }

    /** dest[i] = source[i] over dest[i], premultiplied pixels. */
    void blendImageRow (juce::PixelARGB* dest, const juce::PixelARGB* source, int count) noexcept
    {
        auto* d = reinterpret_cast<uint8_t*> (dest);
        const auto* s = reinterpret_cast<const uint8_t*> (source);
        int i = 0;

       #if defined (__SSE2__)
        const auto full = _mm_set1_epi16 (256);
        for (; i + 4 <= count; i += 4, d += 16, s += 16)
            blendFour (d, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (s)), full, full);
       #endif

        for (; i < count; ++i, d += 4, s += 4)
            blendOne (d, s, 256);
    }

    juce::PixelARGB weighted (juce::PixelARGB colour, uint16_t weight) noexcept
    {
        auto* c = reinterpret_cast<uint8_t*> (&colour);
        for (int k = 0; k < 4; ++k)
            c[k] = (uint8_t) ((uint16_t) (c[k] * weight) >> 8);
        return colour;
    }

    float clamp01 (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }
}

/** The colour at a logical y for one fill. */
struct RasterLayer::Shade
{
    const juce::ColourGradient* gradient = nullptr;
    juce::Colour colour;

    juce::Colour at (float y) const
    {
        if (gradient == nullptr)
            return colour;

        const auto y1 = gradient->point1.y, y2 = gradient->point2.y;
        const auto position = juce::exactlyEqual (y1, y2) ? (y < y1 ? 0.0 : 1.0) : (double) ((y - y1) / (y2 - y1));
        return gradient->getColourAtPosition (juce::jlimit (0.0, 1.0, position));
    }
};

void RasterLayer::begin (juce::Rectangle<int> newArea, float newScale, const juce::Image& background)
{
    if (! (newScale > 0.0f) || ! std::isfinite (newScale))
        newScale = 1.0f;

    const auto width = std::max (1, (int) std::ceil ((float) newArea.getWidth() * newScale));
    const auto height = std::max (1, (int) std::ceil ((float) newArea.getHeight() * newScale));

    if (! image.isValid() || image.getWidth() != width || image.getHeight() != height)
    {
        image = juce::Image (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
        partial.assign ((size_t) height + 1, 0.0f);
        fullFrom.assign ((size_t) height + 1, 0.0f);
        rowColours.assign ((size_t) height, {});
        coverage.assign ((size_t) width * (size_t) height, 0);
        columnTop.assign ((size_t) width, INT_MAX);
        columnSolid.assign ((size_t) width, 0);
        columnOffsets.assign ((size_t) width, 0);
        rowStarts.assign ((size_t) height + 1, 0);
        startOrder.assign ((size_t) width, 0);
        active.reserve ((size_t) width);
        columnShares.assign ((size_t) width * ((size_t) height + 2), 0.0f);
        weights.assign ((size_t) width, 0);
        strokeTop.assign ((size_t) width, INT_MAX);
        strokeBottom.assign ((size_t) width, -1);
    }

    area = newArea;
    scale = newScale;
    resetClip();

    if (background.isValid() && background.getFormat() == juce::Image::ARGB
        && background.getWidth() == width && background.getHeight() == height)
    {
        const juce::Image::BitmapData from (background, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) width * sizeof (juce::PixelARGB));
    }
    else
    {
        image.clear (image.getBounds());
    }
}

void RasterLayer::clipTo (juce::Rectangle<int> r)
{
    const auto x0 = (int) std::floor ((float) (r.getX() - area.getX()) * scale);
    const auto y0 = (int) std::floor ((float) (r.getY() - area.getY()) * scale);
    const auto x1 = (int) std::ceil ((float) (r.getRight() - area.getX()) * scale);
    const auto y1 = (int) std::ceil ((float) (r.getBottom() - area.getY()) * scale);
    clip = juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1, y1).getIntersection (image.getBounds());
}

void RasterLayer::resetClip()
{
    clip = image.getBounds();
}

juce::Point<float> RasterLayer::toDevice (float x, float y) const noexcept
{
    return { (x - (float) area.getX()) * scale, (y - (float) area.getY()) * scale };
}

void RasterLayer::fillRect (juce::Rectangle<float> r, juce::Colour colour)
{
    const auto topLeft = toDevice (r.getX(), r.getY());
    const auto bottomRight = toDevice (r.getRight(), r.getBottom());
    const auto x0 = std::max (clip.getX(), (int) std::floor (topLeft.x));
    const auto x1 = std::min (clip.getRight(), (int) std::ceil (bottomRight.x));
    const auto y0 = std::max (clip.getY(), (int) std::floor (topLeft.y));
    const auto y1 = std::min (clip.getBottom(), (int) std::ceil (bottomRight.y));
    if (x0 >= x1 || y0 >= y1)
        return;

    const auto source = colour.getPixelARGB();
    const auto share = [] (int p, float from, float to) { return clamp01 (std::min ((float) p + 1.0f, to) - std::max ((float) p, from)); };
    const auto firstShare = share (x0, topLeft.x, bottomRight.x), lastShare = share (x1 - 1, topLeft.x, bottomRight.x);
    const auto from = firstShare < 1.0f ? x0 + 1 : x0;
    const auto to = std::max (from, lastShare < 1.0f ? x1 - 1 : x1);

    /** What a row blends: partly covered edge columns, and one weighted colour inside. */
    struct RowPlan { juce::PixelARGB first, last, inside; };
    const auto planFor = [&] (int y)
    {
        const auto rowShare = share (y, topLeft.y, bottomRight.y);
        return RowPlan { weighted (source, weightOf (rowShare * firstShare)), weighted (source, weightOf (rowShare * lastShare)),
                         weighted (source, weightOf (rowShare)) };
    };
    const auto firstRow = planFor (y0), innerRow = planFor (std::min (y0 + 1, y1 - 1)), lastRow = planFor (y1 - 1);

    // Row by row even for the one-pixel marker lines: the few pixels of a row share a cache line.
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = y0; y < y1; ++y)
    {
        const auto& plan = y == y0 ? firstRow : (y == y1 - 1 ? lastRow : innerRow);
        auto* line = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));

        if (from > x0)
            blendOne (reinterpret_cast<uint8_t*> (line + x0), reinterpret_cast<const uint8_t*> (&plan.first), 256);
        blendRun (line + from, to - from, plan.inside);
        if (to < x1 && x1 - 1 >= from)
            blendOne (reinterpret_cast<uint8_t*> (line + x1 - 1), reinterpret_cast<const uint8_t*> (&plan.last), 256);
    }
}

void RasterLayer::fillToBaseline (const std::vector<float>& ys, float x0, float endX, float baseline, bool downwards,
                                  juce::Colour colour)
{
    fill (ys, x0, endX, baseline, downwards, Shade { nullptr, colour });
}

void RasterLayer::fillToBaseline (const std::vector<float>& ys, float x0, float endX, float baseline, bool downwards,
                                  const juce::ColourGradient& verticalGradient)
{
    jassert (juce::exactlyEqual (verticalGradient.point1.x, verticalGradient.point2.x));
    fill (ys, x0, endX, baseline, downwards, Shade { &verticalGradient, {} });
}

// Works in rows counted from the trace's side towards the baseline, so that a fill hanging from the top
// is the same computation as one standing on the bottom, its rows mirrored when written.
// First column by column: the partly covered rows of each column go to the coverage scratch and the row
// from which the column is solid is noted. Then row by row, in memory order, everything is blended.
void RasterLayer::fill (const std::vector<float>& ys, float x0, float endX, float baseline, bool downwards,
                        const Shade& shade)
{
    if (ys.empty() || clip.isEmpty())
        return;

    const auto height = image.getHeight();
    const auto toRow = [&] (float y)
    {
        const auto device = (y - (float) area.getY()) * scale;
        return downwards ? device : (float) height - device;
    };
    const auto toImageRow = [&] (int r) { return downwards ? r : height - 1 - r; };

    const auto base = toRow (baseline);
    const auto rowsBegin = downwards ? clip.getY() : height - clip.getBottom();
    const auto rowsEnd = std::min (downwards ? clip.getBottom() : height - clip.getY(), (int) std::ceil (base));
    if (rowsEnd <= rowsBegin)
        return;

    for (int r = clip.getY(); r < clip.getBottom(); ++r)
        rowColours[(size_t) r] = shade.at ((float) area.getY() + ((float) r + 0.5f) / scale).getPixelARGB();

    int column = -1, topRow = INT_MAX, lastPartialRow = -1;
    float columnLength = 0.0f;

    // A column's partly covered rows go, in order, to the column shares, followed by its solid share.
    size_t nextShare = 0;
    const auto finishColumn = [&]
    {
        if (column < 0 || topRow == INT_MAX)
            return;

        columnOffsets[(size_t) column] = nextShare;
        float running = 0.0f;
        auto r = topRow;
        for (; r < rowsEnd && (r <= lastPartialRow || running < columnLength - 1.0e-6f); ++r)
        {
            running += fullFrom[(size_t) r];
            columnShares[nextShare++] = partial[(size_t) r] + running * (std::min ((float) r + 1.0f, base) - (float) r);
            partial[(size_t) r] = fullFrom[(size_t) r] = 0.0f;
        }
        columnShares[nextShare++] = columnLength;

        columnTop[(size_t) column] = topRow;
        columnSolid[(size_t) column] = r;
        topRow = INT_MAX;
        lastPartialRow = -1;
        columnLength = 0.0f;
    };

    const auto addPiece = [&] (float length, float fa, float fb)
    {
        const auto lo = std::min (fa, fb), hi = std::max (fa, fb);
        const auto firstPartial = std::max (rowsBegin, (int) std::floor (lo));
        const auto lastPartial = std::min ((int) std::floor (hi), rowsEnd - 1);

        // The mean over the piece of the row's covered share, clamp (rowEnd - f, 0, row height), is exact
        // for a straight edge: the difference of its integral at both ends over the edge's rise.
        const auto rise = fa - fb;
        if (std::abs (rise) < 1.0e-4f)
        {
            for (int r = firstPartial; r <= lastPartial; ++r)
            {
                const auto rowEnd = std::min ((float) r + 1.0f, base);
                partial[(size_t) r] += length * std::max (0.0f, std::min (rowEnd - 0.5f * (fa + fb), rowEnd - (float) r));
            }
        }
        else
        {
            const auto scaleBy = length / rise;
            for (int r = firstPartial; r <= lastPartial; ++r)
            {
                const auto rowEnd = std::min ((float) r + 1.0f, base);
                const auto rowHeight = rowEnd - (float) r;
                partial[(size_t) r] += scaleBy * (clampedIntegral (rowEnd - fb, rowHeight) - clampedIntegral (rowEnd - fa, rowHeight));
            }
        }

        const auto firstFull = std::max (rowsBegin, (int) std::floor (hi) + 1);
        if (firstFull < rowsEnd)
            fullFrom[(size_t) firstFull] += length;

        topRow = std::min ({ topRow, firstPartial, firstFull });
        lastPartialRow = std::max (lastPartialRow, lastPartial);
        columnLength += length;
    };

    std::fill (columnTop.begin(), columnTop.end(), INT_MAX);
    std::fill (columnSolid.begin(), columnSolid.end(), INT_MAX);
    std::fill (columnOffsets.begin(), columnOffsets.end(), 0);

    const auto n = ys.size();
    const auto vertex = [&] (size_t i) -> juce::Point<float>
    {
        if (i == n)
            return { (endX - (float) area.getX()) * scale, base };

        const auto y = std::isfinite (ys[i]) ? std::min (toRow (ys[i]), base) : base;
        return { (x0 + (float) i - (float) area.getX()) * scale, y };
    };

    auto a = vertex (0);
    for (size_t i = 1; i <= n; ++i)
    {
        const auto b = vertex (i);
        const auto slope = b.x > a.x ? (b.y - a.y) / (b.x - a.x) : 0.0f;

        for (auto c = std::max (clip.getX(), (int) std::floor (a.x)); c < clip.getRight() && (float) c < b.x; ++c)
        {
            const auto left = std::max (a.x, (float) c), right = std::min (b.x, (float) c + 1.0f);
            if (right <= left)
                continue;

            if (c != column)
            {
                finishColumn();
                column = c;
            }
            addPiece (right - left, a.y + (left - a.x) * slope, a.y + (right - a.x) * slope);
        }
        a = b;
    }
    finishColumn();

    // Row by row, a column weighs nothing above its top, changes every row through its partly covered rows
    // and keeps its solid share below them; so each row updates only the columns inside their partial rows,
    // found by sorting the columns by their top row.
    std::fill (rowStarts.begin(), rowStarts.end(), 0);
    for (int c = clip.getX(); c < clip.getRight(); ++c)
        if (columnTop[(size_t) c] < rowsEnd)
            ++rowStarts[(size_t) columnTop[(size_t) c] + 1];
    for (size_t r = 1; r < rowStarts.size(); ++r)
        rowStarts[r] += rowStarts[r - 1];
    for (int c = clip.getX(); c < clip.getRight(); ++c)
        if (columnTop[(size_t) c] < rowsEnd)
            startOrder[(size_t) rowStarts[(size_t) columnTop[(size_t) c]]++] = c;
    // rowStarts[r] now ends the columns starting at r, so they begin at rowStarts[r - 1].

    std::fill (weights.begin() + clip.getX(), weights.begin() + clip.getRight(), 0);
    active.clear();
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const auto solidShare = [&] (int c) { return columnShares[columnOffsets[(size_t) c] + (size_t) (columnSolid[(size_t) c] - columnTop[(size_t) c])]; };

    const auto firstRow = std::max (rowsBegin, *std::min_element (columnTop.begin() + clip.getX(), columnTop.begin() + clip.getRight()));
    for (int r = firstRow; r < rowsEnd; ++r)
    {
        for (auto i = r == 0 ? 0 : rowStarts[(size_t) r - 1]; i < rowStarts[(size_t) r]; ++i)
            active.push_back (startOrder[(size_t) i]);

        for (size_t i = 0; i < active.size();)
        {
            const auto c = active[i];
            if (r < columnSolid[(size_t) c])
            {
                weights[(size_t) c] = weightOf (columnShares[columnOffsets[(size_t) c] + (size_t) (r - columnTop[(size_t) c])]);
                ++i;
            }
            else
            {
                weights[(size_t) c] = weightOf (solidShare (c));
                active[i] = active.back();
                active.pop_back();
            }
        }

        // Only the row the baseline cuts through is partly covered where the columns are solid; it is the last.
        const auto rowShare = std::min ((float) r + 1.0f, base) - (float) r;
        if (rowShare < 1.0f)
            for (int c = clip.getX(); c < clip.getRight(); ++c)
                if (r >= columnTop[(size_t) c] && r >= columnSolid[(size_t) c])
                    weights[(size_t) c] = weightOf (solidShare (c) * rowShare);

        const auto row = toImageRow (r);
        blendRow (reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (row)) + clip.getX(), weights.data() + clip.getX(),
                  clip.getWidth(), rowColours[(size_t) row]);
    }
}

void RasterLayer::strokeTrace (const std::vector<float>& ys, float x0, float thickness, juce::Colour colour)
{
    if (clip.isEmpty())
        return;

    const auto halfWidth = 0.5f * thickness * scale;
    const auto point = [&] (size_t i) { return toDevice (x0 + (float) i, ys[i]); };

    for (size_t start = 0; start < ys.size();)
    {
        if (! std::isfinite (ys[start]))
        {
            ++start;
            continue;
        }

        auto end = start;
        while (end + 1 < ys.size() && std::isfinite (ys[end + 1]))
            ++end;

        for (auto i = start; i < end; ++i)
            strokeSegment (point (i), point (i + 1), halfWidth, i == start, i + 1 == end);

        start = end + 1;
    }

    compositeStroke (colour);
}

// Coverage falls off linearly over one pixel around the line's edge; where segments overlap the larger
// coverage wins, so a join is never blended twice.
void RasterLayer::strokeSegment (juce::Point<float> a, juce::Point<float> b, float halfWidth, bool buttStart, bool buttEnd)
{
    const auto height = image.getHeight();
    const auto d = b - a;
    const auto lengthSquared = d.x * d.x + d.y * d.y;
    if (! (lengthSquared > 1.0e-12f))
        return;

    const auto length = std::sqrt (lengthSquared);
    const auto inverseLength = 1.0f / length;
    const auto reach = halfWidth + 0.5f;
    const auto distance = [] (juce::Point<float> p, juce::Point<float> q) { const auto e = p - q; return std::sqrt (e.x * e.x + e.y * e.y); };

    const auto firstColumn = std::max (clip.getX(), (int) std::floor (std::min (a.x, b.x) - reach));
    const auto lastColumn = std::min (clip.getRight() - 1, (int) std::floor (std::max (a.x, b.x) + reach));

    if (firstColumn > lastColumn)
        return;

    strokeColumns = strokeColumns.isEmpty() ? juce::Range<int> (firstColumn, lastColumn + 1)
                                            : strokeColumns.getUnionWith ({ firstColumn, lastColumn + 1 });

    for (int px = firstColumn; px <= lastColumn; ++px)
    {
        // Only the part of the segment within reach of this column can cover it.
        const auto cx = (float) px + 0.5f;
        auto u0 = 0.0f, u1 = 1.0f;
        if (std::abs (d.x) > 1.0e-6f)
        {
            u0 = clamp01 ((cx - reach - a.x) / d.x);
            u1 = clamp01 ((cx + reach - a.x) / d.x);
        }
        const auto ya = a.y + u0 * d.y, yb = a.y + u1 * d.y;
        const auto firstRow = std::max (clip.getY(), (int) std::floor (std::min (ya, yb) - reach));
        const auto lastRow = std::min (clip.getBottom() - 1, (int) std::floor (std::max (ya, yb) + reach));
        if (firstRow > lastRow)
            continue;

        auto* cells = coverage.data() + (size_t) px * (size_t) height;

        strokeTop[(size_t) px] = std::min (strokeTop[(size_t) px], firstRow);
        strokeBottom[(size_t) px] = std::max (strokeBottom[(size_t) px], lastRow);

        for (int py = firstRow; py <= lastRow; ++py)
        {
            const juce::Point<float> p (cx, (float) py + 0.5f);
            const auto along = ((p.x - a.x) * d.x + (p.y - a.y) * d.y) * inverseLength;
            const auto across = std::abs (d.x * (p.y - a.y) - d.y * (p.x - a.x)) * inverseLength;

            float share;
            if (along < 0.0f)
                share = buttStart ? clamp01 (halfWidth - across + 0.5f) * clamp01 (0.5f + along)
                                  : clamp01 (halfWidth - distance (p, a) + 0.5f);
            else if (along > length)
                share = buttEnd ? clamp01 (halfWidth - across + 0.5f) * clamp01 (0.5f - (along - length))
                                : clamp01 (halfWidth - distance (p, b) + 0.5f);
            else
                share = clamp01 (halfWidth - across + 0.5f);

            auto& cell = cells[py];
            cell = std::max (cell, (uint8_t) (share * 255.0f + 0.5f));
        }
    }
}

// Column by column over the rows each column's segments reached: a line covers a few pixels per column.
void RasterLayer::compositeStroke (juce::Colour colour)
{
    const auto height = image.getHeight();
    const auto source = colour.getPixelARGB();
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const auto stride = pixels.lineStride / (int) sizeof (juce::PixelARGB);

    for (int px = strokeColumns.getStart(); px < strokeColumns.getEnd(); ++px)
    {
        const auto top = strokeTop[(size_t) px], bottom = strokeBottom[(size_t) px];
        if (top > bottom)
            continue;

        auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (px, top));
        for (int py = top; py <= bottom; ++py, pixel += stride)
        {
            auto& cell = coverage[(size_t) px * (size_t) height + (size_t) py];
            blendOne (reinterpret_cast<uint8_t*> (pixel), reinterpret_cast<const uint8_t*> (&source), (uint16_t) (cell + (cell >> 7)));
            cell = 0;
        }
        strokeTop[(size_t) px] = INT_MAX;
        strokeBottom[(size_t) px] = -1;
    }

    strokeColumns = {};
}

void RasterLayer::drawImage (const juce::Image& sprite, juce::Point<float> topLeft)
{
    if (! sprite.isValid() || sprite.getFormat() != juce::Image::ARGB)
        return;

    const auto corner = toDevice (topLeft.x, topLeft.y);
    const juce::Rectangle<int> placed ((int) std::round (corner.x), (int) std::round (corner.y), sprite.getWidth(), sprite.getHeight());
    const auto visible = placed.getIntersection (clip);
    if (visible.isEmpty())
        return;

    const juce::Image::BitmapData from (sprite, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData to (image, juce::Image::BitmapData::readWrite);

    for (int y = visible.getY(); y < visible.getBottom(); ++y)
    {
        const auto* source = reinterpret_cast<const juce::PixelARGB*> (from.getLinePointer (y - placed.getY()));
        auto* line = reinterpret_cast<juce::PixelARGB*> (to.getLinePointer (y));
        blendImageRow (line + visible.getX(), source + (visible.getX() - placed.getX()), visible.getWidth());
    }
}

void RasterLayer::paint (juce::Graphics& g) const
{
    if (! image.isValid())
        return;

    // The layer is already at the device resolution: a plain blit, never a resampling.
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale)
                                       .translated ((float) area.getX(), (float) area.getY()));
}

} // namespace tamberlo
