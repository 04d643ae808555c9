#include "PanelMetal.h"

#include <algorithm>
#include <cmath>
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

    private:
        static constexpr int scaleBits = 12;
        int numEntries, start = 0, scale = 0, lineIndex = 0;
        double grad = 0.0, yTerm = 0.0;
        bool vertical = false, horizontal = false;
    };

    struct LookupTable
    {
        explicit LookupTable (const juce::ColourGradient& gradient)
            : numEntries (gradient.createLookupTable ({}, colours)), index (gradient, numEntries - 1) {}

        juce::HeapBlock<juce::PixelARGB> colours;
        int numEntries;
        GradientIndex index;
    };

    /** The columns of a row that no hidden rectangle covers, as ranges within [left, right). */
    void shownSpans (int y, int left, int right, const juce::RectangleList<int>& hidden, std::vector<juce::Range<int>>& spans)
    {
        spans.assign (1, { left, right });
        for (const auto& h : hidden)
        {
            if (y < h.getY() || y >= h.getBottom())
                continue;

            std::vector<juce::Range<int>> kept;
            for (const auto& s : spans)
            {
                if (h.getX() > s.getStart())
                    kept.push_back ({ s.getStart(), std::min (s.getEnd(), h.getX()) });
                if (h.getRight() < s.getEnd())
                    kept.push_back ({ std::max (s.getStart(), h.getRight()), s.getEnd() });
            }
            spans.clear();
            for (const auto& k : kept)
                if (! k.isEmpty())
                    spans.push_back (k);
        }
    }
}

juce::Image PanelMetal::render (juce::Rectangle<int> area, const juce::RectangleList<int>& hidden) const
{
    if (area.isEmpty())
        return {};

    juce::Image metal (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    const juce::Image::BitmapData out (metal, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData texture (grain, juce::Image::BitmapData::readOnly);
    jassert (out.pixelStride == (int) sizeof (juce::PixelRGB) && texture.pixelStride == (int) sizeof (juce::PixelARGB));

    LookupTable rows (base), shine (sheen);
    // The blend JUCE's image fill gives a pixel that the fill covers fully, at the fill's opacity.
    const auto extraAlpha = (juce::uint32) grainAlpha + 1;
    const auto tileWidth = grain.getWidth(), tileHeight = grain.getHeight();
    std::vector<juce::Range<int>> spans;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        shownSpans (y, area.getX(), area.getRight(), hidden, spans);
        if (spans.empty())
            continue;

        rows.index.setY (y);
        shine.index.setY (y);
        const auto rowColour = rows.colours[rows.index.at (0)];
        const auto* grainLine = reinterpret_cast<const juce::PixelARGB*> (
            texture.getLinePointer (juce::negativeAwareModulo (y - grainOrigin.y, tileHeight)));
        auto* line = reinterpret_cast<juce::PixelRGB*> (out.getLinePointer (y - area.getY()));

        for (const auto& span : spans)
        {
            auto grainX = juce::negativeAwareModulo (span.getStart() - grainOrigin.x, tileWidth);
            for (int x = span.getStart(); x < span.getEnd(); ++x)
            {
                juce::PixelRGB pixel;
                pixel.set (rowColour);
                pixel.blend (grainLine[grainX], extraAlpha);
                pixel.blend (shine.colours[shine.index.at (x)]);
                line[x - area.getX()] = pixel;

                if (++grainX == tileWidth)
                    grainX = 0;
            }
        }
    }

    return metal;
}

} // namespace tamberlo
