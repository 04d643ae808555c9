#include "Drawing.h"

#include "CachedLayer.h"
#include "Grain.h"
#include "PanelMetal.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tamberlo
{
namespace
{
    const juce::Colour white = juce::Colours::white;
    const juce::Colour black = juce::Colours::black;

    juce::Path roundedRectangle (juce::Rectangle<float> area, float cornerRadius)
    {
        juce::Path path;
        path.addRoundedRectangle (area, std::max (cornerRadius, 0.0f));
        return path;
    }

    void clipToRoundedRectangle (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius)
    {
        g.reduceClipRegion (roundedRectangle (area, cornerRadius));
    }

    /** Keeps g to the side of from of the line across from -> to at the fraction along, plus margin. */
    void clipToSideOfLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float fraction, float margin)
    {
        const auto along = to - from;
        const auto length = along.getDistanceFromOrigin();
        if (length <= 0.0f)
            return;

        const auto direction = along / length, across = juce::Point<float> (-direction.y, direction.x);
        const auto edge = from + along * fraction + direction * margin;
        const auto reach = 2.0f * length + 1.0e4f; // past any area this clips
        juce::Path side;
        side.addQuadrilateral (edge.x + across.x * reach, edge.y + across.y * reach,
                               edge.x - across.x * reach, edge.y - across.y * reach,
                               edge.x - across.x * reach - direction.x * reach, edge.y - across.y * reach - direction.y * reach,
                               edge.x + across.x * reach - direction.x * reach, edge.y + across.y * reach - direction.y * reach);
        g.reduceClipRegion (side);
    }
} // namespace

juce::Font boldFont (float height, float kerning)
{
    return juce::Font (juce::FontOptions (juce::String(), "Bold", height).withKerningFactor (kerning));
}

const juce::Image& noiseTexture()
{
    static const juce::Image texture = makeGrain (1.0f);
    return texture;
}

namespace
{
    /** The grain made at a device pixel scale, kept with the shared images: tiled through a scaled context,
        the grain would be resampled for every pixel of every paint. */
    juce::Image grainAtScale (float scale)
    {
        return CachedLayer::getSharedImage ("Grain", scale, [scale] { return makeGrain (scale); });
    }

    bool isWhole (float value) { return juce::exactlyEqual (value, std::round (value)); }

    /** True when the scale and the area's edges lie on whole device pixels. */
    bool coversWholeDevicePixels (juce::Rectangle<float> area, float scale)
    {
        const auto device = area * scale;
        return isWhole (scale) && scale >= 1.0f && isWhole (device.getX()) && isWhole (device.getY())
            && isWhole (device.getRight()) && isWhole (device.getBottom());
    }

    /** Full-width lines 1 px high every 3 px from firstY, of a translucent colour, over a gradient. */
    struct ScanLines
    {
        float firstY;
        juce::Colour colour;

        static constexpr float spacing = 3.0f;

        bool coversRow (float y) const { return std::fmod (y - firstY, spacing) < 1.0f && y >= firstY; }

        /** Blends the lines over area, clipped to its rounded corners. */
        void draw (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius) const
        {
            juce::Graphics::ScopedSaveState state (g);
            clipToRoundedRectangle (g, area, cornerRadius);
            g.setColour (colour);
            for (float y = firstY; y < area.getBottom(); y += spacing)
                g.fillRect (area.getX(), y, area.getWidth(), 1.0f);
        }

        /** The colour over an opaque colour, as JUCE blends a solid fill over a pixel without alpha. */
        juce::Colour over (juce::Colour under) const
        {
            const auto source = colour.getPixelARGB(); // premultiplied
            const auto kept = 256 - (int) source.getAlpha();
            const auto channel = [kept] (juce::uint8 s, juce::uint8 u) { return (juce::uint8) std::min (255, s + ((u * kept) >> 8)); };
            return juce::Colour (channel (source.getRed(), under.getRed()), channel (source.getGreen(), under.getGreen()),
                                 channel (source.getBlue(), under.getBlue()));
        }
    };

    /** Fills area with an opaque vertical gradient. On whole device pixels, each device row is one colour:
        the rows are filled as solid colours, copied rather than blended pixel by pixel, with the colours of
        a one pixel wide column that JUCE filled with the same gradient (so the same pixels, on any whole
        device offset). With a corner radius, the area's corners are rounded. Scan lines, if given, are
        blended over the gradient; on whole device pixels, into the rows' colours, so that no row is filled
        twice (only the rounded corners' edge pixels may differ from two fills, by their antialiasing). */
    void fillWithVerticalGradient (juce::Graphics& g, juce::Rectangle<float> area, const juce::ColourGradient& gradient,
                                   float cornerRadius = 0.0f, std::optional<ScanLines> scanLines = {})
    {
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

        if (! coversWholeDevicePixels (area, scale) || ! isWhole (scanLines ? scanLines->firstY * scale : 0.0f) || area.isEmpty())
        {
            g.setGradientFill (gradient);
            if (cornerRadius > 0.0f)
                g.fillPath (roundedRectangle (area, cornerRadius));
            else
                g.fillRect (area);

            if (scanLines)
                scanLines->draw (g, area, cornerRadius);
            return;
        }

        juce::Graphics::ScopedSaveState state (g);
        if (cornerRadius > 0.0f)
            clipToRoundedRectangle (g, area, cornerRadius);

        const auto rows = g.getClipBounds().toFloat().getIntersection (area) * scale;
        const auto top = (int) std::floor (rows.getY()), bottom = (int) std::ceil (rows.getBottom());
        if (bottom <= top)
            return;

        juce::Image column (juce::Image::ARGB, 1, bottom, false, juce::SoftwareImageType());
        {
            juce::Graphics c (column);
            c.addTransform (juce::AffineTransform::scale (scale));
            c.setGradientFill (gradient);
            c.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 1.0f / scale, (float) bottom / scale));
        }

        const juce::Image::BitmapData colours (column, juce::Image::BitmapData::readOnly);
        for (int y = top; y < bottom; ++y)
        {
            const auto colour = colours.getPixelColour (0, y);
            g.setColour (scanLines && scanLines->coversRow ((float) y / scale) ? scanLines->over (colour) : colour);
            g.fillRect (juce::Rectangle<float> (area.getX(), (float) y / scale, area.getWidth(), 1.0f / scale));
        }
    }
} // namespace

void setGrainFill (juce::Graphics& g, juce::Point<int> anchor, float opacity)
{
    const auto texture = grainAtScale (g.getInternalContext().getPhysicalPixelScaleFactor());
    g.setFillType (juce::FillType (texture, juce::AffineTransform::scale ((float) grainWidth / (float) texture.getWidth(),
                                                                         (float) grainHeight / (float) texture.getHeight())
                                                .translated (anchor.toFloat())));
    g.setOpacity (opacity);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour base, float r, const juce::RectangleList<int>& hidden)
{
    juce::Graphics::ScopedSaveState state (g);
    clipToRoundedRectangle (g, area, r);

    const auto gradient = juce::ColourGradient::vertical (base.brighter (0.12f), area.getY(), base.darker (0.3f), area.getBottom());
    // Anchoring the grain at a multiple of the position shows each panel a different stretch of metal.
    const juce::Point<int> grainAnchor { 7 * (int) area.getX(), 3 * (int) area.getY() };
    constexpr float grainOpacity = 0.45f;

    juce::ColourGradient sheen (withAlphaByte (white, 0), area.getTopLeft(),
                                withAlphaByte (white, 0), area.getBottomRight(), false);
    sheen.addColour (0.30, withAlphaByte (white, 6));
    sheen.addColour (0.45, withAlphaByte (white, 14));
    sheen.addColour (0.62, withAlphaByte (white, 5));

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (coversWholeDevicePixels (area, scale))
    {
        // The three layers worked out together, only where the panel can show, then copied in.
        // JUCE's fills sample a gradient at pixel centres: half a device pixel on from the pixel's corner.
        const auto toDevice = juce::AffineTransform::scale (scale).translated (-0.5f, -0.5f);
        const auto inDevice = [toDevice] (juce::ColourGradient gradientToMove)
        {
            gradientToMove.point1.applyTransform (toDevice);
            gradientToMove.point2.applyTransform (toDevice);
            return gradientToMove;
        };
        const auto grainAlpha = juce::Colours::black.withAlpha (grainOpacity).getAlpha(); // as a fill's opacity
        const auto grain = CachedLayer::getSharedImage ("Panel grain " + juce::String (grainAlpha), scale, [&]
        {
            return PanelMetal::prepareGrain (grainAtScale (scale), grainAlpha);
        });
        const PanelMetal metal { inDevice (gradient), inDevice (sheen), grain, (grainAnchor.toFloat() * scale).roundToInt() };

        juce::RectangleList<int> hiddenPixels;
        for (const auto& h : hidden)
            hiddenPixels.addWithoutMerging ((h.toFloat() * scale).toNearestInt());

        const auto shown = (g.getClipBounds().toFloat().getIntersection (area) * scale).getSmallestIntegerContainer();
        g.setColour (juce::Colours::black); // a blit takes the opacity of the colour set last
        g.drawImageTransformed (metal.render (shown, hiddenPixels),
                                juce::AffineTransform::translation (shown.getPosition().toFloat()).scaled (1.0f / scale));
        return;
    }

    g.setGradientFill (gradient);
    g.fillRect (area);
    setGrainFill (g, grainAnchor, grainOpacity);
    g.fillRect (area);
    g.setGradientFill (sheen);
    g.fillRect (area);
}

void drawWell (juce::Graphics& g, juce::Rectangle<float> area, float r)
{
    g.setColour (juce::Colour (0xFF040405));
    g.fillPath (roundedRectangle (area, r));

    juce::Graphics::ScopedSaveState state (g);
    clipToRoundedRectangle (g, area, r);

    g.setGradientFill (juce::ColourGradient::vertical (withAlphaByte (black, 0xCC), area.getY(),
                                                       juce::Colours::transparentBlack, area.getY() + 5.0f));
    g.fillRect (area.withHeight (5.0f));

    g.setColour (withAlphaByte (white, 0x17));
    g.drawLine (area.getX() + r, area.getBottom() - 0.5f, area.getRight() - r, area.getBottom() - 0.5f, 1.0f);
}

juce::RectangleList<int> roundedInterior (juce::Rectangle<int> area, float cornerRadius)
{
    const auto corner = (int) std::ceil (std::max (cornerRadius, 0.0f));
    juce::RectangleList<int> interior (area.reduced (corner, 0));
    interior.add (area.reduced (0, corner));
    return interior;
}

void drawScreen (juce::Graphics& g, juce::Rectangle<float> area, float r)
{
    const auto inner = area.reduced (2.0f);
    {
        // The inner glass covers its whole pixels with opaque paint: the rim's gradient goes only around it.
        juce::Graphics::ScopedSaveState state (g);
        const auto whole = juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (inner.getX()), (int) std::ceil (inner.getY()),
                                                                     (int) std::floor (inner.getRight()), (int) std::floor (inner.getBottom()));
        if (! inner.isEmpty() && ! whole.isEmpty())
            for (const auto& covered : roundedInterior (whole, std::max (r - 2.0f, 1.0f)))
                if (! covered.isEmpty())
                    g.excludeClipRegion (covered);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF030304), area.getY(),
                                                           juce::Colour (0xFF1C1D20), area.getBottom()));
        g.fillPath (roundedRectangle (area, r));
    }

    if (inner.isEmpty())
        return;

    const auto tint = Palette::well.interpolatedWith (Palette::accent, 0.025f);
    const auto glass = juce::ColourGradient::vertical (tint.brighter (0.25f), inner.getY(), tint, inner.getY() + 0.6f * inner.getHeight());
    const ScanLines scanLines { inner.getY() + 1.0f, withAlphaByte (black, 0x2E) };

    // Small screens keep a rounded inner glass rather than losing it to a zero or negative radius; their
    // scan lines keep the corner they are given.
    if (r - 2.0f >= 1.0f)
    {
        fillWithVerticalGradient (g, inner, glass, r - 2.0f, scanLines);
        return;
    }

    fillWithVerticalGradient (g, inner, glass, 1.0f);
    scanLines.draw (g, inner, r - 2.0f);
}

void drawGlassOverlay (juce::Graphics& g, juce::Rectangle<float> area, float r)
{
    const auto inner = area.reduced (2.0f);
    const float ri = r - 2.0f;

    {
        juce::Graphics::ScopedSaveState state (g);
        clipToRoundedRectangle (g, inner, ri);

        g.setGradientFill (juce::ColourGradient::vertical (withAlphaByte (black, 0x99), inner.getY(),
                                                           withAlphaByte (black, 0), inner.getY() + 9.0f));
        g.fillRect (inner.withHeight (9.0f));

        g.setGradientFill (juce::ColourGradient::horizontal (withAlphaByte (black, 0x59), inner.getX(),
                                                             withAlphaByte (black, 0), inner.getX() + 6.0f));
        g.fillRect (inner.withWidth (6.0f));

        g.setGradientFill (juce::ColourGradient::horizontal (withAlphaByte (black, 0x59), inner.getRight(),
                                                             withAlphaByte (black, 0), inner.getRight() - 6.0f));
        g.fillRect (inner.withLeft (inner.getRight() - 6.0f));

        // A hard-edged diagonal reflection: the sheen stops abruptly half-way across.
        juce::ColourGradient sheen (withAlphaByte (white, 0x12), inner.getX(), inner.getY(),
                                    withAlphaByte (white, 0), inner.getX() + 0.55f * inner.getWidth(),
                                    inner.getY() + 0.9f * inner.getHeight(), false);
        sheen.addColour (0.48, withAlphaByte (white, 6));
        sheen.addColour (0.50, withAlphaByte (white, 0));
        g.setGradientFill (sheen);
        // Past half-way it adds nothing: only the half before is filled (and a device pixel or two beyond).
        clipToSideOfLine (g, sheen.point1, sheen.point2, 0.5f, 2.0f / g.getInternalContext().getPhysicalPixelScaleFactor());
        g.fillRect (inner);
    }

    g.setColour (juce::Colour (0xFF050506));
    g.drawRoundedRectangle (area.reduced (1.25f), std::max (r - 1.0f, 0.0f), 2.0f);

    g.setColour (withAlphaByte (white, 0x1A));
    g.drawLine (area.getX() + r, area.getBottom() - 0.5f, area.getRight() - r, area.getBottom() - 0.5f, 1.0f);

    g.setColour (withAlphaByte (black, 0xCC));
    g.drawLine (area.getX() + r, area.getY() + 0.5f, area.getRight() - r, area.getY() + 0.5f, 1.0f);
}

void drawLed (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool isOn)
{
    const auto c = area.getCentre();
    const float rho = std::min (area.getWidth(), area.getHeight()) / 2.0f;

    if (isOn)
    {
        const float glowRadius = 2.4f * rho;
        g.setGradientFill (juce::ColourGradient (withAlphaByte (colour, 0x73), c,
                                                 withAlphaByte (colour, 0), c.translated (glowRadius, 0.0f), true));
        g.fillEllipse (circleArea (c, glowRadius));
    }

    g.setColour (juce::Colour (0xFF060607));
    g.fillEllipse (circleArea (c, rho + 1.0f));

    const auto lens = isOn ? colour : colour.withMultipliedSaturation (0.5f).darker (2.2f);
    g.setGradientFill (juce::ColourGradient (lens.brighter (isOn ? 0.9f : 0.4f), c.x - 0.3f * rho, c.y - 0.35f * rho,
                                             lens.darker (isOn ? 0.15f : 0.4f), c.x + rho, c.y + rho, true));
    g.fillEllipse (circleArea (c, rho));

    g.setColour (white.withAlpha (isOn ? 0.6f : 0.18f));
    g.fillEllipse (c.x - 0.65f * rho, c.y - 0.65f * rho, 0.7f * rho, 0.5f * rho);
}

void drawScrew (juce::Graphics& g, juce::Point<float> c, float rho)
{
    const float outer = rho + 1.2f;
    g.setColour (withAlphaByte (black, 0xB2));
    g.fillEllipse (circleArea (c, outer));

    g.setColour (withAlphaByte (white, 0x12));
    g.drawEllipse (circleArea (c, outer).translated (0.0f, 0.6f), 0.6f);

    juce::ColourGradient head (juce::Colour (0xFF9A9DA2), c.x - 0.45f * rho, c.y - 0.55f * rho,
                               juce::Colour (0xFF222326), c.x + 0.6f * rho, c.y + 0.9f * rho, true);
    head.addColour (0.55, juce::Colour (0xFF4C4F54));
    g.setGradientFill (head);
    g.fillEllipse (circleArea (c, rho));

    const float theta = std::fmod (c.y * 0.71f + c.x * 0.37f, juce::MathConstants<float>::pi);
    const juce::Point<float> half { std::cos (theta) * 0.78f * rho, std::sin (theta) * 0.78f * rho };
    const juce::Line<float> slot { c - half, c + half };

    g.setColour (juce::Colour (0xFF0D0D0E));
    g.drawLine (slot, std::max (0.34f * rho, 1.0f));

    g.setColour (withAlphaByte (white, 0x2E));
    g.drawLine (slot.getStart().x, slot.getStart().y + 0.22f * rho,
                slot.getEnd().x, slot.getEnd().y + 0.22f * rho, 0.5f);
}

void drawHeaderBackground (juce::Graphics& g, juce::Rectangle<int> area, const juce::RectangleList<int>& hidden)
{
    constexpr float bandHeight = 46.0f;
    const auto x = (float) area.getX(), y = (float) area.getY(), w = (float) area.getWidth();

    const juce::Rectangle<float> band { x, y, w, bandHeight };

    // The metal below covers the whole pixels of the area with opaque paint; only at a fractional pixel
    // scale does it leave part-covered pixels at the edges, which show this colour.
    const auto wholePixels = isWhole (g.getInternalContext().getPhysicalPixelScaleFactor());
    if (! wholePixels)
        g.fillAll (Palette::background);
    {
        // The band's panel covers its whole rows with opaque paint: the window's metal is not drawn under it.
        juce::Graphics::ScopedSaveState state (g);
        auto hiddenByBand = hidden;
        if (wholePixels)
        {
            g.excludeClipRegion (band.toNearestInt());
            hiddenByBand.add (band.toNearestInt());
        }
        drawPanel (g, area.toFloat(), Palette::background.brighter (0.04f), 0.0f, hiddenByBand);
    }
    drawPanel (g, band, Palette::panel.brighter (0.06f), 0.0f, hidden);

    g.setGradientFill (juce::ColourGradient::vertical (withAlphaByte (white, 0x24), y, withAlphaByte (white, 0), y + 6.0f));
    g.fillRect (x, y, w, 6.0f);

    g.setColour (withAlphaByte (black, 0xE6));
    g.fillRect (x, y + bandHeight - 1.0f, w, 2.0f);
    g.setColour (withAlphaByte (Palette::accent, 0xBF));
    g.fillRect (x, y + bandHeight + 1.0f, w, 1.5f);
    g.setColour (withAlphaByte (black, 0x99));
    g.fillRect (x, y + bandHeight + 2.5f, w, 1.0f);
}

} // namespace tamberlo
