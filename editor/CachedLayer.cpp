#include "CachedLayer.h"

#include <algorithm>
#include <cmath>

namespace tamberlo
{

namespace
{
    constexpr int bandHeight = 8;  // device rows scanned together for the drawn parts of a layer
    constexpr int minGap = 16;     // transparent runs shorter than this are blitted rather than split

    constexpr int minOpaqueRun = 16; // opaque runs shorter than this are blended with their neighbours

    /** Splits a band's drawn columns where a run of at least minOpaqueRun columns is opaque in every row of
        the band: such a run is copied rather than blended. */
    void splitOpaqueRuns (juce::Rectangle<int> drawn, const std::vector<juce::uint8>& opaque,
                          std::vector<std::pair<juce::Rectangle<int>, bool>>& band)
    {
        auto start = drawn.getX();
        for (int x = drawn.getX(); x < drawn.getRight();)
        {
            if (! opaque[(size_t) x]) { ++x; continue; }

            auto end = x;
            while (end < drawn.getRight() && opaque[(size_t) end])
                ++end;

            if (end - x >= minOpaqueRun)
            {
                if (x > start)
                    band.push_back ({ drawn.withLeft (start).withRight (x), false });
                band.push_back ({ drawn.withLeft (x).withRight (end), true });
                start = end;
            }
            x = end;
        }

        if (start < drawn.getRight())
            band.push_back ({ drawn.withLeft (start), false });
    }

    /** A part of a premultiplied image whose pixels are all opaque, as an image without alpha (JUCE's own
        conversion draws the image, blending every pixel). */
    juce::Image withoutAlpha (const juce::Image& image, juce::Rectangle<int> area)
    {
        juce::Image rgb (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
        const juce::Image::BitmapData from (image, area.getX(), area.getY(), area.getWidth(), area.getHeight());
        const juce::Image::BitmapData to (rgb, juce::Image::BitmapData::writeOnly);

        jassert (from.pixelStride == (int) sizeof (juce::PixelARGB) && to.pixelStride == (int) sizeof (juce::PixelRGB));
        for (int y = 0; y < area.getHeight(); ++y)
        {
            const auto* source = reinterpret_cast<const juce::PixelARGB*> (from.getLinePointer (y));
            auto* destination = reinterpret_cast<juce::PixelRGB*> (to.getLinePointer (y));
            for (int x = 0; x < area.getWidth(); ++x)
                destination[x].set (source[x]);
        }

        return rgb;
    }

    /** The drawn parts of a layer as pieces of its image: bands of rows, split where a long transparent
        run crosses the whole band and where a long run is opaque in all of it, with equal neighbours
        merged. A mostly empty overlay then blends only the pixels it covers, and a mostly opaque panel
        copies most of its pixels. */
    std::vector<CachedLayer::Piece> findDrawnPieces (const juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        const auto width = image.getWidth(), height = image.getHeight();
        std::vector<CachedLayer::Piece> pieces;
        std::vector<juce::uint8> used ((size_t) width), opaque ((size_t) width); // flags, not packed bits

        for (int top = 0; top < height; top += bandHeight)
        {
            const auto bottom = std::min (top + bandHeight, height);
            std::fill (used.begin(), used.end(), (juce::uint8) 0);
            std::fill (opaque.begin(), opaque.end(), (juce::uint8) 1);

            // Read through the pixel type rather than getPixelColour, which unpremultiplies every pixel.
            jassert (pixels.pixelStride == (int) sizeof (juce::PixelARGB));
            for (int y = top; y < bottom; ++y)
            {
                const auto* line = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));
                for (int x = 0; x < width; ++x)
                {
                    const auto alpha = line[x].getAlpha();
                    used[(size_t) x] |= (juce::uint8) (alpha != 0);
                    opaque[(size_t) x] &= (juce::uint8) (alpha == 0xFF);
                }
            }

            std::vector<std::pair<juce::Rectangle<int>, bool>> band;
            for (int x = 0; x < width;)
            {
                if (! used[(size_t) x]) { ++x; continue; }

                auto end = x + 1, lastUsed = x;
                for (; end < width && end - lastUsed < minGap; ++end)
                    if (used[(size_t) end])
                        lastUsed = end;

                splitOpaqueRuns ({ x, top, lastUsed + 1 - x, bottom - top }, opaque, band);
                x = lastUsed + 1;
            }

            for (const auto& entry : band)
            {
                const auto r = entry.first;
                const auto isOpaque = entry.second;

                // Extend the piece above when the band repeats its columns and their opacity.
                auto above = std::find_if (pieces.begin(), pieces.end(), [&] (const CachedLayer::Piece& p)
                {
                    return p.area.getBottom() == top && p.area.getX() == r.getX() && p.area.getWidth() == r.getWidth()
                        && p.opaque == isOpaque;
                });

                if (above != pieces.end())
                    above->area.setBottom (bottom);
                else
                    pieces.push_back ({ {}, r, isOpaque });
            }
        }

        // Opaque pieces become images without alpha: a blit of them is a copy, which gives the same pixels.
        for (auto& p : pieces)
            p.image = p.opaque ? withoutAlpha (image, p.area) : image.getClippedImage (p.area);

        return pieces;
    }
}

namespace
{
    struct SharedImage
    {
        juce::String name;
        int width, height;
        float scale;
        juce::Image image;
        std::vector<CachedLayer::Piece> pieces;
    };

    // Message thread only, like every paint.
    std::vector<SharedImage>& sharedImages()
    {
        static std::vector<SharedImage> images;
        return images;
    }

    /** Keeps the images of the two scales used last: a window dragged through many sizes keeps no more. */
    void keepLatestScales (std::vector<SharedImage>& images, float scale)
    {
        const auto other = std::find_if (images.rbegin(), images.rend(),
                                         [scale] (const SharedImage& i) { return ! juce::exactlyEqual (i.scale, scale); });
        if (other == images.rend())
            return;

        const auto kept = other->scale;
        images.erase (std::remove_if (images.begin(), images.end(), [&] (const SharedImage& i)
        {
            return ! juce::exactlyEqual (i.scale, scale) && ! juce::exactlyEqual (i.scale, kept);
        }), images.end());
    }
}

void CachedLayer::releaseSharedImages()
{
    sharedImages().clear();
}

juce::Image CachedLayer::getSharedImage (const juce::String& name, float scale, const std::function<juce::Image()>& make)
{
    auto& shared = sharedImages();
    const auto found = std::find_if (shared.begin(), shared.end(), [&] (const SharedImage& i)
    {
        return i.name == name && i.width < 0 && juce::exactlyEqual (i.scale, scale);
    });

    if (found != shared.end())
        return found->image;

    auto image = make();
    shared.push_back ({ name, -1, -1, scale, image, {} }); // no layer's size: never taken for a layer
    keepLatestScales (shared, scale);
    return image;
}

void CachedLayer::render (juce::Rectangle<int> area, float scale)
{
    const auto width = std::max (1, (int) std::ceil ((float) area.getWidth() * scale));
    const auto height = std::max (1, (int) std::ceil ((float) area.getHeight() * scale));
    auto& shared = sharedImages();

    if (sharedName.isNotEmpty())
    {
        const auto found = std::find_if (shared.begin(), shared.end(), [&] (const SharedImage& i)
        {
            return i.name == sharedName && i.width == width && i.height == height && juce::exactlyEqual (i.scale, scale);
        });

        if (found != shared.end())
        {
            image = found->image;
            pieces = found->pieces;
            return;
        }
    }

    // Rendered at the device resolution, so a scaled editor stays sharp.
    image = juce::Image (coverage == Coverage::opaque ? juce::Image::RGB : juce::Image::ARGB, width, height, true,
                         juce::SoftwareImageType());
    {
        juce::Graphics layer (image);
        layer.addTransform (juce::AffineTransform::scale (scale));
        draw (layer, area.withZeroOrigin().toFloat());
    }
    pieces = coverage == Coverage::sparse ? findDrawnPieces (image)
           : coverage == Coverage::opaque ? std::vector<Piece> { { image, image.getBounds(), true } }
                                          : std::vector<Piece>();

    if (sharedName.isNotEmpty())
    {
        shared.push_back ({ sharedName, width, height, scale, image, pieces });
        keepLatestScales (shared, scale);
    }
}

const juce::Image& CachedLayer::getImage (juce::Rectangle<int> area, float scale)
{
    if (area.isEmpty())
    {
        image = {};
        pieces.clear();
        cachedArea = {};
        return image;
    }

    if (area.getWidth() != cachedArea.getWidth() || area.getHeight() != cachedArea.getHeight()
        || ! juce::exactlyEqual (scale, cachedScale) || ! image.isValid())
    {
        render (area, scale);
        cachedArea = area;
        cachedScale = scale;
    }

    return image;
}

void CachedLayer::paint (juce::Graphics& g, juce::Rectangle<int> area)
{
    jassert (coverage != Coverage::composedByOwner); // it has no pieces to paint
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! getImage (area, scale).isValid())
        return;

    // Only the pieces, and the parts of them, that the clip can show: JUCE clips a blit of a whole image
    // to a region as large as the image, line by line.
    const auto visible = g.getClipBounds().translated (-area.getX(), -area.getY()).toFloat()
                             .transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer().expanded (1);

    // The pieces are at the device resolution already: plain blits on whole device pixels.
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    for (const auto& piece : pieces)
    {
        const auto shown = piece.area.getIntersection (visible);
        if (shown.isEmpty())
            continue;

        const auto& blit = shown == piece.area ? piece.image
                                                : piece.image.getClippedImage (shown - piece.area.getPosition());
        g.drawImageTransformed (blit, juce::AffineTransform::translation ((float) shown.getX(), (float) shown.getY())
                                           .scaled (1.0f / scale)
                                           .translated ((float) area.getX(), (float) area.getY()));
    }
}

} // namespace tamberlo
