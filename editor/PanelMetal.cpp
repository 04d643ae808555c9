#include "PanelMetal.h"

#include "ByteBlend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace tamberlo
{

namespace
{
    /** Which entry of a linear gradient's lookup table a device pixel takes, worked out as JUCE's linear
        gradient filler does (fixed point, 12 bits of fraction). */
    class GradientIndex
    {
    public:
        GradientIndex (const juce::ColourGradient& gradient, int numEntriesToUse)
            : numEntries (numEntriesToUse)
        {
            const auto p1 = gradient.point1, p2 = gradient.point2;
            vertical = std::abs (p1.x - p2.x) < 0.001f;
            horizontal = std::abs (p1.y - p2.y) < 0.001f;

            if (vertical)
            {
                scale = juce::roundToInt ((double) ((int64_t) numEntries << scaleBits) / (double) (p2.y - p1.y));
                start = juce::roundToInt (p1.y * (float) scale);
            }
            else if (horizontal)
            {
                scale = juce::roundToInt ((double) ((int64_t) numEntries << scaleBits) / (double) (p2.x - p1.x));
                start = juce::roundToInt (p1.x * (float) scale);
            }
            else
            {
                grad = (p2.y - p1.y) / (double) (p1.x - p2.x);
                yTerm = p1.y - (p1.x / grad);
                scale = juce::roundToInt ((double) ((int64_t) numEntries << scaleBits) / (yTerm * grad - (p2.y * grad - p2.x)));
                grad *= scale;
            }
        }

        void setY (int y) noexcept
        {
            if (vertical)
                lineIndex = juce::jlimit (0, numEntries, (y * scale - start) >> scaleBits);
            else if (! horizontal)
                start = juce::roundToInt ((y - yTerm) * grad);
        }

        int at (int x) const noexcept
        {
            return vertical ? lineIndex : juce::jlimit (0, numEntries, (x * scale - start) >> scaleBits);
        }

        /** The entries from column x on, one a column, without working each out from scratch. */
        template <typename Visit>
        void forEachFrom (int x, int count, Visit&& visit) const noexcept
        {
            if (vertical)
            {
                for (int i = 0; i < count; ++i)
                    visit (i, lineIndex);
                return;
            }

            for (int i = 0, position = x * scale - start; i < count; ++i, position += scale)
                visit (i, juce::jlimit (0, numEntries, position >> scaleBits));
        }

    private:
        static constexpr int scaleBits = 12;
        int numEntries, start = 0, scale = 0, lineIndex = 0;
        double grad = 0.0, yTerm = 0.0;
        bool vertical = false, horizontal = false;
    };

    /** A gradient's lookup table as JUCE's fills make it: each entry's colour as a PixelRGB lays out its bytes,
        and its alpha thrice, each in the first three bytes of a word (a word is copied at once, its fourth
        byte then written over by the next pixel's). */
    struct LookupTable
    {
        explicit LookupTable (const juce::ColourGradient& gradient)
        {
            juce::HeapBlock<juce::PixelARGB> entries;
            const auto numEntries = gradient.createLookupTable ({}, entries);
            colour.resize ((size_t) numEntries);
            alpha.resize ((size_t) numEntries);
            for (int i = 0; i < numEntries; ++i)
            {
                juce::PixelRGB rgb;
                rgb.set (entries[i]);
                std::memcpy (&colour[(size_t) i], &rgb, sizeof (rgb));
                alpha[(size_t) i] = 0x010101u * entries[i].getAlpha();
            }
            index = std::make_unique<GradientIndex> (gradient, numEntries - 1);
        }

        std::vector<juce::uint32> colour, alpha;
        std::unique_ptr<GradientIndex> index;
    };

    /** The columns of row y in [left, right) that no hidden rectangle covers, as spans; cuts is scratch. */
    void shownSpans (int y, int left, int right, const juce::RectangleList<int>& hidden,
                     std::vector<juce::Range<int>>& spans, std::vector<juce::Range<int>>& cuts)
    {
        cuts.clear();
        for (const auto& h : hidden)
            if (y >= h.getY() && y < h.getBottom())
                cuts.push_back ({ h.getX(), h.getRight() });
        std::sort (cuts.begin(), cuts.end(), [] (juce::Range<int> a, juce::Range<int> b) { return a.getStart() < b.getStart(); });

        spans.clear();
        auto from = left;
        for (const auto& cut : cuts)
        {
            if (cut.getStart() > from)
                spans.push_back ({ from, std::min (cut.getStart(), right) });
            from = std::max (from, cut.getEnd());
            if (from >= right)
                return;
        }
        if (from < right)
            spans.push_back ({ from, right });
    }
}

juce::Image PanelMetal::prepareGrain (const juce::Image& texture, juce::uint8 opacity)
{
    const auto width = texture.getWidth(), height = texture.getHeight();
    juce::Image prepared (juce::Image::RGB, width, 2 * height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData from (texture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (prepared, juce::Image::BitmapData::writeOnly);
    jassert (from.pixelStride == (int) sizeof (juce::PixelARGB) && to.pixelStride == (int) sizeof (juce::PixelRGB));

    // What PixelRGB::blend (source, extraAlpha) blends: each component of the source times the fill's
    // opacity plus one, over 256.
    const auto extraAlpha = (juce::uint32) opacity + 1;
    const auto scaled = [extraAlpha] (juce::uint8 component) { return (juce::uint8) ((extraAlpha * component) >> 8); };

    const auto rowBytes = (size_t) width * sizeof (juce::PixelRGB);
    for (int y = 0; y < height; ++y)
    {
        const auto* source = from.getLinePointer (y);
        auto* colour = to.getLinePointer (y);
        auto* alpha = to.getLinePointer (height + y);

        // A grain made at a scale above 1 repeats each of its rows: those are copied.
        if (y > 0 && std::memcmp (source, from.getLinePointer (y - 1), (size_t) width * sizeof (juce::PixelARGB)) == 0)
        {
            std::memcpy (colour, to.getLinePointer (y - 1), rowBytes);
            std::memcpy (alpha, to.getLinePointer (height + y - 1), rowBytes);
            continue;
        }

        for (int x = 0; x < width; ++x, source += sizeof (juce::PixelARGB), colour += sizeof (juce::PixelRGB), alpha += sizeof (juce::PixelRGB))
        {
            colour[juce::PixelRGB::indexR] = scaled (source[juce::PixelARGB::indexR]);
            colour[juce::PixelRGB::indexG] = scaled (source[juce::PixelARGB::indexG]);
            colour[juce::PixelRGB::indexB] = scaled (source[juce::PixelARGB::indexB]);
            std::fill_n (alpha, sizeof (juce::PixelRGB), scaled (source[juce::PixelARGB::indexA]));
        }
    }

    return prepared;
}

juce::Image PanelMetal::render (juce::Rectangle<int> area, const juce::RectangleList<int>& hidden) const
{
    if (area.isEmpty())
        return {};

    constexpr int bytesPerPixel = (int) sizeof (juce::PixelRGB);
    juce::Image metal (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    const juce::Image::BitmapData out (metal, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData grainPixels (grain, juce::Image::BitmapData::readOnly);
    jassert (out.pixelStride == bytesPerPixel && grainPixels.pixelStride == bytesPerPixel);

    const LookupTable rows (base), shine (sheen);
    const auto tileWidth = grain.getWidth(), tileHeight = grain.getHeight() / 2;

    // Each row: its gradient colour, the grain blended over it and the sheen over both, byte by byte in one pass.
    const auto rowBytes = (size_t) (area.getWidth() * bytesPerPixel);
    // Rows copied from words take a spare byte.
    std::vector<juce::uint8> rowColour (rowBytes + 1), sheenColour (rowBytes + 1), sheenAlpha (rowBytes + 1);
    std::vector<juce::Range<int>> spans, cuts;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        shownSpans (y, area.getX(), area.getRight(), hidden, spans, cuts);
        if (spans.empty())
            continue;

        rows.index->setY (y);
        shine.index->setY (y);
        // The row's colour, as long as its longest stretch of grain.
        auto longest = 0;
        for (const auto& span : spans)
            longest = std::max (longest, std::min (span.getLength(), tileWidth));
        const auto& colourOfRow = rows.colour[(size_t) rows.index->at (0)];
        for (int i = 0; i < longest; ++i)
            std::memcpy (rowColour.data() + i * bytesPerPixel, &colourOfRow, sizeof (juce::uint32));
        const auto* underGrain = rowColour.data();

        const auto grainRow = juce::negativeAwareModulo (y - grainOrigin.y, tileHeight);
        const auto* grainColour = grainPixels.getLinePointer (grainRow);
        const auto* grainAlpha = grainPixels.getLinePointer (tileHeight + grainRow);
        auto* line = out.getLinePointer (y - area.getY());

        for (const auto& span : spans)
        {
            const auto first = (span.getStart() - area.getX()) * bytesPerPixel;

            auto* colourBytes = sheenColour.data() + first;
            auto* alphaBytes = sheenAlpha.data() + first;
            shine.index->forEachFrom (span.getStart(), span.getLength(), [&] (int i, int entry)
            {
                std::memcpy (colourBytes + i * bytesPerPixel, &shine.colour[(size_t) entry], sizeof (juce::uint32));
                std::memcpy (alphaBytes + i * bytesPerPixel, &shine.alpha[(size_t) entry], sizeof (juce::uint32));
            });

            // The grain in stretches up to the tile's right edge, where it starts again from its left.
            auto grainX = juce::negativeAwareModulo (span.getStart() - grainOrigin.x, tileWidth);
            for (int done = 0; done < span.getLength();)
            {
                const auto count = std::min (span.getLength() - done, tileWidth - grainX);
                const auto at = done * bytesPerPixel;
                blendBytesTwice (underGrain, line + first + at, grainColour + grainX * bytesPerPixel, grainAlpha + grainX * bytesPerPixel,
                                 colourBytes + at, alphaBytes + at, count * bytesPerPixel);
                done += count;
                grainX = 0;
            }
        }
    }

    return metal;
}

} // namespace tamberlo
