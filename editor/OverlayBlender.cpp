#include "OverlayBlender.h"

#include <algorithm>
#include <cstring>

namespace tamberlo
{

namespace
{
    constexpr int bytesPerPixel = 3; // an RGB pixel, whatever the order of its bytes

    /** The byte of each channel within an RGB pixel, as JUCE lays it out on this platform. */
    struct ChannelOffsets
    {
        int red, green, blue;
    };

    ChannelOffsets rgbOffsets()
    {
        juce::PixelRGB pixel;
        pixel.setARGB (0xFF, 1, 2, 3);
        const auto* bytes = reinterpret_cast<const juce::uint8*> (&pixel);
        ChannelOffsets offsets {};
        for (int i = 0; i < bytesPerPixel; ++i)
            (bytes[i] == 1 ? offsets.red : bytes[i] == 2 ? offsets.green : offsets.blue) = i;
        return offsets;
    }

    /** PixelRGB::blend of premultiplied pixels, byte by byte: colour + destination * (256 - alpha) / 256, at
        most 255. Written over plain bytes so that the compiler can blend many at once. */
    void blendBytes (const juce::uint8* __restrict source, juce::uint8* __restrict destination,
                     const juce::uint8* __restrict colour, const juce::uint8* __restrict alpha, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            const auto kept = (juce::uint16) ((juce::uint16) (source[i] * (juce::uint16) (256 - alpha[i])) >> 8);
            const auto sum = (juce::uint16) (colour[i] + kept);
            destination[i] = (juce::uint8) (sum > 255 ? 255 : sum);
        }
    }
}

void OverlayBlender::prepare (const juce::Image& overlay)
{
    prepared = overlay;
    width = overlay.getWidth();
    height = overlay.getHeight();

    const auto rowBytes = (size_t) (width * bytesPerPixel);
    colour.assign (rowBytes * (size_t) height, 0);
    alpha.assign (rowBytes * (size_t) height, 0);
    runs.assign ((size_t) height, {});

    if (! overlay.isValid())
        return;

    const auto offsets = rgbOffsets();
    const juce::Image::BitmapData pixels (overlay, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < height; ++y)
    {
        auto* colourRow = colour.data() + (size_t) y * rowBytes;
        auto* alphaRow = alpha.data() + (size_t) y * rowBytes;
        auto& rowRuns = runs[(size_t) y];

        for (int x = 0; x < width; ++x)
        {
            // Read through the pixel type: getPixelColour would unpremultiply.
            const auto& p = *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            if (p.getAlpha() == 0)
                continue;

            auto* c = colourRow + x * bytesPerPixel;
            c[offsets.red] = p.getRed();
            c[offsets.green] = p.getGreen();
            c[offsets.blue] = p.getBlue();
            std::fill (alphaRow + x * bytesPerPixel, alphaRow + (x + 1) * bytesPerPixel, p.getAlpha());

            const juce::Range<int> bytes (x * bytesPerPixel, (x + 1) * bytesPerPixel);
            if (! rowRuns.empty() && rowRuns.back().getEnd() == bytes.getStart())
                rowRuns.back().setEnd (bytes.getEnd());
            else
                rowRuns.push_back (bytes);
        }
    }
}

bool OverlayBlender::isPreparedFor (const juce::Image& overlay) const noexcept
{
    return prepared.isValid() && overlay.getPixelData() == prepared.getPixelData();
}

void OverlayBlender::blend (const juce::Image& source, int sourceTop, juce::Image& destination, juce::Range<int> rows) const
{
    jassert (source.getWidth() == width && source.getFormat() == juce::Image::RGB);
    jassert (destination.getWidth() == width && destination.getHeight() == height && destination.getFormat() == juce::Image::RGB);

    rows = rows.getIntersectionWith ({ std::max (0, sourceTop), std::min (height, sourceTop + source.getHeight()) });
    if (rows.isEmpty())
        return;

    const juce::Image::BitmapData from (source, 0, rows.getStart() - sourceTop, width, rows.getLength());
    const juce::Image::BitmapData to (destination, 0, rows.getStart(), width, rows.getLength(), juce::Image::BitmapData::writeOnly);
    const auto rowBytes = width * bytesPerPixel;
    jassert (from.pixelStride == bytesPerPixel && to.pixelStride == bytesPerPixel);

    for (int row = 0; row < rows.getLength(); ++row)
    {
        const auto y = (size_t) (rows.getStart() + row);
        const auto* in = from.getLinePointer (row);
        auto* out = to.getLinePointer (row);
        const auto* c = colour.data() + y * (size_t) rowBytes;
        const auto* a = alpha.data() + y * (size_t) rowBytes;
        int done = 0;

        for (const auto& run : runs[y])
        {
            const auto start = run.getStart(), end = run.getEnd();
            std::memcpy (out + done, in + done, (size_t) (start - done));
            blendBytes (in + start, out + start, c + start, a + start, end - start);
            done = end;
        }

        std::memcpy (out + done, in + done, (size_t) (rowBytes - done));
    }
}

} // namespace tamberlo
