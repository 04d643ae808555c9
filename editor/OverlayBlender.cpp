/*
 * Turns a premultiplied ARGB overlay into per-row runs once, then blends it over many RGB
 * pictures. prepare() records each row's stretches of nonzero alpha as byte ranges. It appends
 * their colours, in the platform's RGB byte order, and their alphas, one per byte, to two parallel
 * tables. blend() copies source bytes outside the runs unchanged and passes each run to
 * blendBytes; prepare() must come first.
 */
#include "OverlayBlender.h"

#include "ByteBlend.h"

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
        // Three distinct channel values written through setARGB show which byte each channel lands
        // in, so the tables match PixelRGB's layout.
        pixel.setARGB (0xFF, 1, 2, 3);
        const auto* bytes = reinterpret_cast<const juce::uint8*> (&pixel);
        ChannelOffsets offsets {};
        for (int i = 0; i < bytesPerPixel; ++i)
            (bytes[i] == 1 ? offsets.red : bytes[i] == 2 ? offsets.green : offsets.blue) = i;
        return offsets;
    }
}

void OverlayBlender::prepare (const juce::Image& overlay)
{
    prepared = overlay;
    width = overlay.getWidth();
    height = overlay.getHeight();
    colour.clear();
    alpha.clear();
    runs.assign ((size_t) height, {});

    if (! overlay.isValid())
        return;

    // Room for the whole overlay, touched only where it has paint.
    colour.reserve ((size_t) (width * height * bytesPerPixel));
    alpha.reserve ((size_t) (width * height * bytesPerPixel));

    const auto offsets = rgbOffsets();
    const juce::Image::BitmapData pixels (overlay, juce::Image::BitmapData::readOnly);
    jassert (pixels.pixelStride == (int) sizeof (juce::PixelARGB));

    for (int y = 0; y < height; ++y)
    {
        // Read through the pixel type: getPixelColour would unpremultiply.
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (pixels.getLinePointer (y));

        for (int x = 0; x < width;)
        {
            // A fully transparent pixel leaves the source unchanged, so it is skipped here and
            // later copied whole.
            if (line[x].getAlpha() == 0) { ++x; continue; }

            auto end = x;
            while (end < width && line[end].getAlpha() != 0)
                ++end;

            const auto offset = colour.size();
            // Columns 2 to 4 become bytes 6 to 15; their colour and alpha start at the tables'
            // current size and span nine bytes.
            runs[(size_t) y].push_back ({ { x * bytesPerPixel, end * bytesPerPixel }, offset });
            colour.resize (offset + (size_t) ((end - x) * bytesPerPixel));
            alpha.resize (colour.size());

            for (auto* rgb = colour.data() + offset, *a = alpha.data() + offset; x < end; ++x, rgb += bytesPerPixel, a += bytesPerPixel)
            {
                const auto& p = line[x];
                rgb[offsets.red] = p.getRed();
                rgb[offsets.green] = p.getGreen();
                rgb[offsets.blue] = p.getBlue();
                // Alpha is repeated for all three bytes so blendBytes can work byte by byte,
                // ignoring pixel boundaries.
                std::fill (a, a + bytesPerPixel, p.getAlpha());
            }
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

    // Keeps only rows both images cover. With sourceTop -2 and a 10-row source over a 20-row
    // overlay, rows 0 to 8 remain, read from source row 2 on.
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
        int done = 0;

        // prepare() produced the runs left to right, so done only grows. Each gap is copied, each
        // run blended, and the tail copied afterward; a row without runs is copied whole.
        for (const auto& run : runs[y])
        {
            const auto start = run.bytes.getStart(), end = run.bytes.getEnd();
            std::memcpy (out + done, in + done, (size_t) (start - done));
            blendBytes (in + start, out + start, colour.data() + run.offset, alpha.data() + run.offset, end - start);
            done = end;
        }

        std::memcpy (out + done, in + done, (size_t) (rowBytes - done));
    }
}

} // namespace tamberlo
