/*
 * A look and feel that sets the Palette colours and redraws text buttons, popup menus, combo
 * boxes, horizontal sliders, rotary knobs and tooltips. A rotary slider is drawn as ticks, a dark
 * arc track and a value arc, then the knob body in layers: base, grooves, cap and pointer. The
 * base and cap never turn, so at whole pixel scales they come from shared images keyed by knob
 * size and sub-pixel phase. The grooves and pointer follow the value angle and are drawn on every
 * paint. Sizes derive from the dial radius, and small dials skip the arc or the body.
 */
#include "TamberloLookAndFeel.h"

#include "CachedLayer.h"
#include "Drawing.h"

#include <algorithm>
#include <cmath>

namespace tamberlo
{
namespace
{
    const juce::Colour white = juce::Colours::white;
    const juce::Colour black = juce::Colours::black;

    juce::Font plainFont (float height)
    {
        return juce::Font (juce::FontOptions (height));
    }

    /** A radial line of the dial, angles clockwise from 12 o'clock. */
    juce::Line<float> spoke (juce::Point<float> centre, float angle, float outerRadius, float innerRadius)
    {
        // Goes from the outer radius inward, so a stroke runs toward the centre.
        return { centre.getPointOnCircumference (outerRadius, angle), centre.getPointOnCircumference (innerRadius, angle) };
    }

    juce::Path arc (juce::Point<float> centre, float radius, float fromAngle, float toAngle)
    {
        juce::Path path;
        // The arc has no rotation and starts its own subpath, so several arcs never join.
        path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
        return path;
    }

    juce::PathStrokeType roundStroke (float thickness)
    {
        return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    /** What lies under a knob's grooves and never turns: its shadows and the body's gradient. */
    void drawKnobBase (juce::Graphics& g, juce::Point<float> c, float rb)
    {
        const float d = 2.0f * rb;

        g.setColour (withAlphaByte (black, 0x4C));
        // The outer soft shadow reaches 2.5 px beyond the body and is shifted down by 0.16 of the
        // radius. paintStillPart's reach for the base allows for both.
        g.fillEllipse (c.x - rb - 2.5f, c.y - rb - 2.5f + 0.16f * rb, d + 5.0f, d + 5.0f);
        g.setColour (withAlphaByte (black, 0x99));
        g.fillEllipse (c.x - rb - 0.8f, c.y - rb - 0.8f + 0.07f * rb, d + 1.6f, d + 1.6f);

        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF3D4044), c.y - rb,
                                                           juce::Colour (0xFF0F1011), c.y + rb));
        g.fillEllipse (circleArea (c, rb));
    }

    void drawKnobGrooves (juce::Graphics& g, juce::Point<float> c, float rb, float valueAngle)
    {
        // The grooves turn with the value; those near the bottom catch more light. The dark ones, all of a
        // colour and apart, are filled together.
        const int grooves = rb > 18.0f ? 40 : 28;
        juce::Path dark;
        for (int j = 0; j < grooves; ++j)
        {
            // The grooves are spaced evenly from the value angle, so the pattern turns with the
            // knob.
            const float a = valueAngle + (float) j / (float) grooves * juce::MathConstants<float>::twoPi;
            dark.addLineSegment (spoke (c, a, rb - 0.6f, 0.8f * rb), 1.0f);
        }
        g.setColour (withAlphaByte (black, 0x8C));
        g.fillPath (dark);

        for (int j = 0; j < grooves; ++j)
        {
            const float a = valueAngle + (float) j / (float) grooves * juce::MathConstants<float>::twoPi;
            // cos(a) is 1 at 12 o'clock and -1 at 6 o'clock, so alpha runs from 0.04 at the top to
            // 0.11 at the bottom.
            g.setColour (white.withAlpha ((0.5f - 0.5f * std::cos (a)) * 0.07f + 0.04f));
            // Each highlight sits 0.06 rad clockwise of its dark groove.
            g.drawLine (spoke (c, a + 0.06f, rb - 0.8f, 0.82f * rb), 0.7f);
        }
    }

    /** What lies over a knob's grooves and never turns: the rim and the machined cap. */
    void drawKnobCap (juce::Graphics& g, juce::Point<float> c, float rb)
    {
        g.setColour (black);
        g.drawEllipse (circleArea (c, rb), 1.0f);

        const float rc = 0.74f * rb;
        juce::ColourGradient cap (juce::Colour (0xFF5A5D62), c.x - rc, c.y - rc,
                                  juce::Colour (0xFF1A1B1D), c.x + rc, c.y + rc, false);
        cap.addColour (0.45, juce::Colour (0xFF2D2F32));
        cap.addColour (0.7, juce::Colour (0xFF35373B));
        g.setGradientFill (cap);
        g.fillEllipse (circleArea (c, rc));

        g.setColour (withAlphaByte (white, 9));
        // Rings run outward from 0.3 of the cap radius in steps of at least 1.6 px, and at least
        // one is always drawn. For rc = 10 the step is 1.6, giving rings at 3, 4.6, 6.2, 7.8 and
        // 9.4. The next, 11, would reach the rim.
        const float ringStep = std::max (0.12f * rc, 1.6f);
        for (float r = 0.3f * rc;; r += ringStep)
        {
            g.drawEllipse (circleArea (c, r), 0.6f);
            if (r + ringStep >= rc)
                break;
        }

        g.setColour (withAlphaByte (white, 0x40));
        // A highlight arc from -2.2 to 0.6 rad runs along the upper left of the cap.
        g.strokePath (arc (c, rc - 0.5f, -2.2f, 0.6f),
                      { 0.9f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });

        g.setColour (withAlphaByte (black, 0xB2));
        g.drawEllipse (circleArea (c, rc), 0.8f);
    }

    void drawKnobPointer (juce::Graphics& g, juce::Point<float> c, float rb, float valueAngle, bool enabled)
    {
        const float pointerWidth = std::max (0.1f * rb, 1.8f);
        // The pointer runs from the cap's innermost ring (0.3 of 0.74 rb) to just inside the
        // body's edge.
        const auto pointer = spoke (c, valueAngle, 0.3f * 0.74f * rb, 0.96f * rb);
        g.setColour (withAlphaByte (black, 0x99));
        // The shadow copy sits 0.8 px lower, under the coloured stroke.
        g.drawLine (pointer.getStart().x, pointer.getStart().y + 0.8f,
                    pointer.getEnd().x, pointer.getEnd().y + 0.8f, pointerWidth);

        juce::Path pointerPath;
        pointerPath.startNewSubPath (pointer.getStart());
        pointerPath.lineTo (pointer.getEnd());
        g.setColour (enabled ? Palette::text : Palette::textDim);
        g.strokePath (pointerPath, { pointerWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded });
    }

    using KnobPart = void (*) (juce::Graphics&, juce::Point<float>, float);

    /** Paints a part of a knob that never turns from a picture shared by every knob of its size whose centre
        falls on the same fraction of a device pixel: the part drawn at the device resolution once, then
        blitted on whole device pixels. At a fractional scale the part is drawn in place. */
    void paintStillPart (juce::Graphics& g, const char* name, KnobPart draw, juce::Point<float> c, float rb, float reachBeyondBody)
    {
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        // At a fractional scale no image can land on whole device pixels, so the part is drawn
        // directly.
        if (! juce::exactlyEqual (scale, std::round (scale)))
        {
            draw (g, c, rb);
            return;
        }

        const auto reach = (rb + reachBeyondBody) * scale;
        const auto device = c * scale;
        const juce::Point<float> phase (device.x - std::floor (device.x), device.y - std::floor (device.y));
        // Example: c = (50.3, 20), rb = 10, 2 px beyond the body, scale 2. Then reach = 24, device
        // = (100.6, 40), phase = (0.6, 0), origin = (76, 16) and size = 50. The extra 2 px cover
        // the floor and ceil roundings.
        const juce::Point<int> origin ((int) std::floor (device.x - reach), (int) std::floor (device.y - reach));
        const auto size = (int) std::ceil (2.0f * reach) + 2;

        // The key combines the part name, the body radius and the phase to four decimals, and the
        // scale is passed with it. So knobs of one size whose centres fall on the same sub-pixel
        // phase share a picture.
        const auto image = CachedLayer::getSharedImage (juce::String (name) + " " + juce::String (rb, 4) + " "
                                                            + juce::String (phase.x, 4) + " " + juce::String (phase.y, 4),
                                                        scale, [&]
        {
            juce::Image part (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
            juce::Graphics p (part);
            // Maps logical coordinates to device pixels with the origin at the image's corner, so
            // the part keeps the centre's sub-pixel phase.
            p.addTransform (juce::AffineTransform::scale (scale).translated (-origin.toFloat()));
            draw (p, c, rb);
            return part;
        });

        g.setOpacity (1.0f); // a blit takes the opacity of the colour set last
        // The image is placed at a whole device pixel origin and scaled by 1 / scale, which the
        // context's own scale cancels, so one image pixel covers one device pixel.
        g.drawImageTransformed (image, juce::AffineTransform::translation (origin.toFloat()).scaled (1.0f / scale));
    }

    void drawKnobBody (juce::Graphics& g, juce::Point<float> c, float bodyRadius, float valueAngle, bool enabled)
    {
        // The base reaches past the body by its outer shadow, which hangs below it; the cap by its rim.
        paintStillPart (g, "Knob base", drawKnobBase, c, bodyRadius, 4.0f + 0.16f * bodyRadius);
        drawKnobGrooves (g, c, bodyRadius, valueAngle);
        paintStillPart (g, "Knob cap", drawKnobCap, c, bodyRadius, 2.0f);
        drawKnobPointer (g, c, bodyRadius, valueAngle, enabled);
    }
} // namespace

TamberloLookAndFeel::TamberloLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
    setColour (juce::ComboBox::backgroundColourId, Palette::well);
    setColour (juce::ComboBox::outlineColourId, Palette::outline);
    setColour (juce::ComboBox::textColourId, Palette::text.interpolatedWith (Palette::accent, 0.45f));
    setColour (juce::ComboBox::arrowColourId, Palette::accent);
    setColour (juce::PopupMenu::backgroundColourId, Palette::panel);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, withAlphaByte (Palette::accent, 0x59));
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::text);
    setColour (juce::TextButton::buttonColourId, Palette::panelRaised);
    setColour (juce::TextButton::buttonOnColourId, Palette::teal);
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::TextButton::textColourOnId, Palette::background);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::Slider::rotarySliderFillColourId, Palette::teal);
    setColour (juce::Slider::trackColourId, Palette::teal);
    setColour (juce::TooltipWindow::backgroundColourId, Palette::panel);
    setColour (juce::TooltipWindow::textColourId, Palette::text);
    setColour (juce::TooltipWindow::outlineColourId, Palette::outline);
}

void TamberloLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool isHighlighted, bool isDown)
{
    // The body is inset 1.5 px on each side. Pressing moves it down 0.5 px, and the text follows
    // in drawButtonText.
    const float w = (float) std::max (button.getWidth() - 3, 0), h = (float) std::max (button.getHeight() - 3, 0);
    const juce::Rectangle<float> body { 1.5f, isDown ? 2.0f : 1.5f, w, h };
    constexpr float radius = 3.0f;

    g.setColour (withAlphaByte (black, 0xBF));
    // A dark rounded backing slightly larger than the body makes its outline.
    g.fillRoundedRectangle (0.5f, 0.5f, w + 2.0f, h + 2.0f, 4.0f);

    float topLineAlpha = 0.16f;
    if (button.getToggleState())
    {
        const auto lit = button.findColour (juce::TextButton::buttonOnColourId);
        g.setColour (withAlphaByte (lit, 0x29));
        // The glow for the on state reaches 1 px outside the button's bounds.
        g.fillRoundedRectangle (-1.0f, -1.0f, w + 5.0f, h + 5.0f, 5.5f);

        const auto face = isHighlighted ? lit.brighter (0.1f) : lit;
        g.setGradientFill (juce::ColourGradient::vertical (face.brighter (0.35f), body.getY(),
                                                           face.darker (0.35f), body.getBottom()));
        g.fillRoundedRectangle (body, radius);

        // A radial highlight centred on the body fades out at a point 0.3 of the body's height
        // above its top.
        g.setGradientFill (juce::ColourGradient (withAlphaByte (white, 0x4C), body.getCentre(),
                                                 withAlphaByte (white, 0), { body.getCentreX(), body.getY() - 0.3f * body.getHeight() },
                                                 true));
        g.fillRoundedRectangle (body, radius);
        topLineAlpha = 0.4f;
    }
    else
    {
        auto base = button.findColour (juce::TextButton::buttonColourId);
        if (isHighlighted)
            base = base.brighter (0.15f);

        g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.25f), body.getY(),
                                                           base.darker (0.45f), body.getBottom()));
        g.fillRoundedRectangle (body, radius);
        setGrainFill (g, {}, 0.5f);
        g.fillRoundedRectangle (body, radius);
    }

    g.setColour (white.withAlpha (topLineAlpha));
    g.drawLine (body.getX() + 3.0f, body.getY() + 0.75f, body.getRight() - 3.0f, body.getY() + 0.75f, 1.0f);

    g.setColour (withAlphaByte (black, 0xE6));
    g.drawRoundedRectangle (body, radius, 0.8f);
}

juce::Font TamberloLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The text height is 55% of the button height, capped at 13: a 20 px button gets 11, and a 24
    // px one gets 13.
    return boldFont (std::min ((float) buttonHeight * 0.55f, 13.0f), 0.03f);
}

void TamberloLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    g.setFont (getTextButtonFont (button, button.getHeight()));
    const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                   : juce::TextButton::textColourOffId);
    g.setColour (colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.drawFittedText (button.getButtonText(),
                      { 4, 2 + (isDown ? 1 : 0), std::max (button.getWidth() - 8, 0), std::max (button.getHeight() - 4, 0) },
                      juce::Justification::centred, 1, 0.0f);
}

void TamberloLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    drawPanel (g, { 0.0f, 0.0f, (float) width, (float) height }, Palette::panel, 0.0f);
    g.setColour (withAlphaByte (Palette::accent, 0x80));
    g.drawRect (0, 0, width, height, 1);
}

juce::Font TamberloLookAndFeel::getPopupMenuFont()
{
    return plainFont (14.0f);
}

void TamberloLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    const float w = (float) width, h = (float) height;
    drawWell (g, { 0.0f, 0.0f, w, h }, 3.0f);

    // The face is tinted 5% toward the accent colour.
    const auto face = box.findColour (juce::ComboBox::backgroundColourId).interpolatedWith (Palette::accent, 0.05f);
    const juce::Rectangle<float> inner { 2.0f, 2.0f, std::max (w - 4.0f, 0.0f), std::max (h - 4.0f, 0.0f) };
    g.setGradientFill (juce::ColourGradient::vertical (face.brighter (0.35f), 2.0f, face, h - 2.0f));
    g.fillRoundedRectangle (inner, 2.0f);

    g.setColour (withAlphaByte (white, 10));
    // A faint sheen covers the top 45% of the inner face.
    g.fillRoundedRectangle (2.0f, 2.0f, inner.getWidth(), std::max ((h - 4.0f) * 0.45f, 0.0f), 2.0f);

    juce::Path chevron;
    // The chevron is 8 px wide, spanning from 17 to 9 px left of the right edge, and is centred
    // vertically.
    chevron.startNewSubPath (w - 17.0f, h / 2.0f - 2.0f);
    chevron.lineTo (w - 13.0f, h / 2.0f + 2.5f);
    chevron.lineTo (w - 9.0f, h / 2.0f - 2.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.4f));
    g.strokePath (chevron, { 1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt });
}

juce::Font TamberloLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return plainFont (13.0f);
}

void TamberloLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label stops 26 px short of the right edge, which keeps it clear of the chevron.
    label.setBounds (6, 1, box.getWidth() - 26, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

void TamberloLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float minSliderPos, float maxSliderPos,
                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Only horizontal linear sliders are drawn here; every other style is drawn by LookAndFeel_V4.
    if (style != juce::Slider::LinearHorizontal)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    const float left = (float) x, top = (float) y, h = (float) height;
    // A 6 px track is centred vertically in the slider's area.
    const juce::Rectangle<float> track { left, top + (h - 6.0f) / 2.0f, (float) width, 6.0f };
    drawWell (g, track, 3.0f);

    g.setColour (slider.findColour (juce::Slider::trackColourId).withAlpha (slider.isEnabled() ? 0.9f : 0.35f));
    // The fill runs from 1 px inside the track's left end to the slider position, with zero width
    // when the position lies further left.
    g.fillRoundedRectangle (std::min (sliderPos, left + 1.0f), track.getY() + 1.0f,
                            std::max (sliderPos - (left + 1.0f), 0.0f), 4.0f, 2.0f);

    // The 12 px thumb is centred on the slider position and is up to 18 px tall.
    const float thumbH = std::min (18.0f, h), thumbY = top + h / 2.0f - thumbH / 2.0f, thumbX = sliderPos - 6.0f;
    const juce::Rectangle<float> thumb { thumbX, thumbY, 12.0f, thumbH };

    g.setColour (withAlphaByte (black, 0x99));
    g.fillRoundedRectangle (thumb.translated (0.0f, 1.5f), 2.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xFF4A4D52), thumbY, juce::Colour (0xFF1A1B1D), thumbY + thumbH));
    g.fillRoundedRectangle (thumb, 2.0f);
    g.setColour (Palette::text);
    g.fillRect (sliderPos - 0.75f, thumbY + 3.0f, 1.5f, thumbH - 6.0f);
    g.setColour (black);
    g.drawRoundedRectangle (thumb, 2.0f, 0.8f);
}

void TamberloLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float startAngle, float endAngle, juce::Slider& slider)
{
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (1.0f);
    const float radius = std::min (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    const auto c = bounds.getCentre();
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId);
    const bool enabled = slider.isEnabled();
    // The value angle is interpolated linearly: at sliderPos 0.5 it lies halfway between the start
    // and end angles.
    const float valueAngle = startAngle + sliderPos * (endAngle - startAngle);

    // The ticks of a kind are filled together: they never touch.
    const float tick = std::max (0.1f * radius, 2.5f);
    // Eleven ticks at tenths of the range, minor first. Ticks 0, 5 and 10 are major, longer by 1.6
    // times and thicker.
    for (const bool major : { false, true })
    {
        juce::Path ticks;
        for (int i = 0; i <= 10; ++i)
        {
            if ((i % 5 == 0) != major)
                continue;
            const float angle = startAngle + (float) i / 10.0f * (endAngle - startAngle);
            ticks.addLineSegment (spoke (c, angle, radius, radius - (major ? 1.6f * tick : tick)), major ? 1.4f : 1.0f);
        }
        g.setColour (Palette::accent.withAlpha (enabled ? (major ? 0.9f : 0.55f) : 0.3f));
        g.fillPath (ticks);
    }

    const float t = std::max (0.075f * radius, 2.0f);
    // Example: radius 30 gives tick 3, t 2.25 and an arc radius of 30 - 4.8 - 1.125 - 1.5 =
    // 22.575.
    const float arcRadius = radius - 1.6f * tick - t / 2.0f - 1.5f;
    // A dial too small for its ticks has no room left for an arc (a negative radius would mirror it).
    if (arcRadius <= 0.0f)
        return;

    g.setColour (withAlphaByte (black, 0xCC));
    // A dark track over the full range, 1.5 px wider than the value arc, lies under it.
    g.strokePath (arc (c, arcRadius, startAngle, endAngle), roundStroke (t + 1.5f));

    const bool bipolar = slider.getProperties()["bipolar"];
    // A slider whose "bipolar" property is set draws its arc from the middle of the range instead
    // of from the start.
    const float origin = bipolar ? (startAngle + endAngle) / 2.0f : startAngle;
    const float from = std::min (valueAngle, origin), to = std::max (valueAngle, origin);
    // A bipolar dial at its centre has no arc to show.
    if (to > from)
    {
        const auto valueArc = arc (c, arcRadius, from, to);
        if (enabled)
        {
            g.setColour (withAlphaByte (fill, 0x38));
            // A wide, faint stroke under a solid one gives the glow. Disabled dials get a grey arc
            // instead.
            g.strokePath (valueArc, roundStroke (2.8f * t));
            g.setColour (fill.withAlpha (1.0f));
            g.strokePath (valueArc, roundStroke (t));
        }
        else
        {
            g.setColour (withAlphaByte (fill.withSaturation (0.0f), 0x66));
            g.strokePath (valueArc, roundStroke (t));
        }
    }

    // Continuing the example: 22.575 - 1.125 - max(2.1, 2) = 19.35. That is above 18, so the knob
    // gets 40 grooves.
    const float bodyRadius = arcRadius - t / 2.0f - std::max (0.07f * radius, 2.0f);
    // Dials too small for a 4 px body show only ticks and arcs.
    if (bodyRadius >= 4.0f)
        drawKnobBody (g, c, bodyRadius, valueAngle, enabled);
}

void TamberloLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour (Palette::panel);
    g.fillRect (0, 0, width, height);
    g.setColour (withAlphaByte (Palette::accent, 0x99));
    g.drawRect (0, 0, width, height, 1);

    g.setColour (Palette::text);
    g.setFont (plainFont (13.0f));
    // The text is fitted in up to 6 lines, with a 6 px inset at the sides and 3 px at top and
    // bottom.
    g.drawFittedText (text, { 6, 3, std::max (width - 12, 0), std::max (height - 6, 0) },
                      juce::Justification::centredLeft, 6, 0.0f);
}

} // namespace tamberlo
