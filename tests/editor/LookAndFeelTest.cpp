/*
 * Checks the editor's look-and-feel: the colours it reports for stock JUCE widgets, how rotary
 * dials draw their value arc in bipolar, disabled and very small cases, and how pill button text
 * is inked. The Dial helper configures a juce::Slider the way the editor's knobs are set up and
 * renders it once in its constructor. Tests then sample that image by clock angle or by pixel. The
 * button test calls drawButtonText directly onto an image and measures the alpha and position of
 * the ink.
 */
#include "RenderHarness.h"

#include "editor/Drawing.h"
#include "editor/TamberloLookAndFeel.h"

#include <gtest/gtest.h>

namespace tamberlo
{
namespace
{

TEST (LookAndFeel, colourTableRestylesTheStandardWidgets)
{
    // Each case pairs a colour id with the palette colour the look-and-feel must report for it.
    // The id is streamed in hex so a failure names its case.
    struct Case { int id; juce::Colour colour; };
    const Case cases[] {
        { juce::ResizableWindow::backgroundColourId, Palette::background },
        { juce::ComboBox::backgroundColourId, Palette::well },
        { juce::ComboBox::outlineColourId, Palette::outline },
        { juce::ComboBox::textColourId, Palette::text.interpolatedWith (Palette::accent, 0.45f) },
        { juce::ComboBox::arrowColourId, Palette::accent },
        { juce::PopupMenu::backgroundColourId, Palette::panel },
        { juce::PopupMenu::textColourId, Palette::text },
        { juce::PopupMenu::highlightedBackgroundColourId, Palette::accent.withAlpha ((juce::uint8) 0x59) },
        { juce::PopupMenu::highlightedTextColourId, Palette::text },
        { juce::TextButton::buttonColourId, Palette::panelRaised },
        { juce::TextButton::buttonOnColourId, Palette::teal },
        { juce::TextButton::textColourOffId, Palette::text },
        { juce::TextButton::textColourOnId, Palette::background },
        { juce::Label::textColourId, Palette::text },
        { juce::Slider::rotarySliderFillColourId, Palette::teal },
        { juce::Slider::trackColourId, Palette::teal },
        { juce::TooltipWindow::backgroundColourId, Palette::panel },
        { juce::TooltipWindow::textColourId, Palette::text },
        { juce::TooltipWindow::outlineColourId, Palette::outline },
    };

    TamberloLookAndFeel lookAndFeel;
    for (const auto& c : cases)
        EXPECT_EQ (lookAndFeel.findColour (c.id), c.colour) << std::hex << c.id;
}

/** An 80 px dial swept like the editor's knobs; its arc runs at about 29.8 px from the centre. */
struct Dial
{
    // Everything is set on the slider before the single render at the end, so image shows exactly
    // this configuration.
    explicit Dial (bool bipolar, double value, bool enabled = true, int size = 80)
    {
        slider.setLookAndFeel (&lookAndFeel);
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The sweep runs clockwise from 1.25 pi, at half past seven, to 2.75 pi, at half past
        // four. With the range -1 to 1, value 0 maps to 1.25 pi + 0.5 * 1.5 pi = 2 pi, which is
        // exactly 12 o'clock.
        slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
        slider.setRange (-1.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        // The look-and-feel reads the "bipolar" property to choose where the arc starts.
        slider.getProperties().set ("bipolar", bipolar);
        slider.setEnabled (enabled);
        slider.setSize (size, size);
        image = test::renderDrawing (size, size, [this] (juce::Graphics& g) { slider.paintEntireComponent (g, false); },
                                     Palette::background);
    }

    ~Dial() { slider.setLookAndFeel (nullptr); }

    /** The pixel on the arc at a clock angle in radians (0 = 12 o'clock, clockwise). */
    juce::Colour arcAt (float angle) const
    {
        // The centre (40, 40) assumes the default 80 px size, which every test calling arcAt uses.
        const auto p = juce::Point<float> (40.0f, 40.0f).getPointOnCircumference (29.8f, angle);
        return test::pixelAt (image, (int) p.x, (int) p.y);
    }

    // This member is declared before slider, so it is built first and destroyed after it.
    TamberloLookAndFeel lookAndFeel;
    juce::Slider slider;
    juce::Image image;
};

TEST (LookAndFeel, valueArcStartsAtTheSweepStartOrAtTwelveOClockWhenBipolar)
{
    // These are clock angles in radians, as arcAt takes them: nine o'clock is -pi/2 and three
    // o'clock is pi/2.
    constexpr float nine = -juce::MathConstants<float>::halfPi, twelve = 0.0f, three = juce::MathConstants<float>::halfPi;
    // An arc ending at 12 o'clock lights it with its rounded cap, so that spot is only checked elsewhere.
    enum Light { dark, lit, arcEnd };
    struct Case { bool bipolar; double value; Light nineOClock, twelveOClock, threeOClock; };
    // Unipolar arcs run from the sweep start to the value. Bipolar arcs run from 12 o'clock toward
    // the value, so -1 lights the left side and 1 lights the right.
    const Case cases[] {
        { false, -1.0, dark, dark,   dark },
        { false,  0.0, lit,  arcEnd, dark },
        { false,  1.0, lit,  lit,    lit },
        { true,  -1.0, lit,  arcEnd, dark },
        { true,   0.0, dark, dark,   dark }, // centre: no arc at all, not even a dot at 12 o'clock
        { true,   1.0, dark, arcEnd, lit },
    };

    for (const auto& c : cases)
    {
        const Dial dial (c.bipolar, c.value);
        SCOPED_TRACE ((c.bipolar ? "bipolar at " : "unipolar at ") + std::to_string (c.value));
        for (const auto& [angle, light] : { std::pair (nine, c.nineOClock), std::pair (twelve, c.twelveOClock),
                                            std::pair (three, c.threeOClock) })
        {
            // arcEnd spots are skipped, so they are checked neither as lit nor as dark.
            if (light != arcEnd)
            {
                EXPECT_EQ (test::coloursClose (dial.arcAt (angle), Palette::teal, 40), light == lit)
                    << "at " << angle << ": " << dial.arcAt (angle).toDisplayString (true);
            }
        }
    }
}

TEST (LookAndFeel, disabledDialShowsAGreyArcAndADimPointer)
{
    const Dial enabled (false, 0.0), disabled (false, 0.0, false);
    const auto arc = disabled.arcAt (-juce::MathConstants<float>::halfPi);
    // A teal arc would show a large red-green gap. A grey arc keeps those channels within 4 of
    // each other while staying bright enough to see.
    EXPECT_LT (std::abs (arc.getRed() - arc.getGreen()), 4) << "grey, not teal: " << arc.toDisplayString (true);
    EXPECT_GT (arc.getBrightness(), 0.15f);

    // The pointer at 12 o'clock, half-way out on the body.
    const auto pointer = [] (const Dial& d) { return test::pixelAt (d.image, 40, 25); };
    // At value 0 the pointer points straight up, so (40, 25) is 15 px above the centre on its
    // line.
    EXPECT_TRUE (test::coloursClose (pointer (enabled), Palette::text, 30)) << pointer (enabled).toDisplayString (true);
    EXPECT_TRUE (test::coloursClose (pointer (disabled), Palette::textDim, 30)) << pointer (disabled).toDisplayString (true);
}

TEST (LookAndFeel, aDialTooSmallForItsBodyDrawsOnlyTicksAndArcs)
{
    // The pointer is the only bright, unsaturated ink a dial draws.
    const auto hasPointer = [] (const juce::Image& image)
    {
        // Returns true at the first pixel that is both bright and nearly grey.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto p = image.getPixelAt (x, y); p.getBrightness() > 0.6f && p.getSaturation() < 0.2f)
                    return true;
        return false;
    };
    // Returns true at the first pixel close to the accent colour used for ticks.
    const auto hasTicks = [] (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (test::coloursClose (image.getPixelAt (x, y), Palette::accent, 60))
                    return true;
        return false;
    };

    struct Case { int size; bool body; };
    // At 34 px the body and its pointer still fit. At 24 and 12 px only ticks and arcs are drawn,
    // but the accent ticks must appear at every size.
    for (const auto c : { Case { 34, true }, Case { 24, false }, Case { 12, false } })
    {
        const Dial dial (false, 0.0, true, c.size);
        EXPECT_EQ (hasPointer (dial.image), c.body) << c.size << " px";
        EXPECT_TRUE (hasTicks (dial.image)) << c.size << " px";
    }
}

TEST (LookAndFeel, pillTextDimsWhenDisabledAndDropsWhenPressed)
{
    TamberloLookAndFeel lookAndFeel;
    juce::TextButton button ("I");
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (40, 24);

    // Draws only the button's text onto a 40 x 24 image, with down standing for the pressed state.
    const auto render = [&] (bool down)
    {
        return test::renderDrawing (40, 24, [&] (juce::Graphics& g)
        {
            lookAndFeel.drawButtonText (g, button, false, down);
        });
    };
    // Returns the highest alpha and the first row, scanning from the top, where it occurs. The row
    // stays -1 on an empty image.
    const auto brightest = [] (const juce::Image& image)
    {
        int alpha = 0, row = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > alpha)
                {
                    alpha = image.getPixelAt (x, y).getAlpha();
                    row = y;
                }
        return std::make_pair (alpha, row);
    };
    // Returns the last row holding any ink, or -1 if nothing was drawn.
    const auto lowestInkRow = [] (const juce::Image& image)
    {
        int row = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    row = y;
        return row;
    };

    const auto normal = render (false), pressed = render (true);
    // The disabled image is rendered after the other two, so normal and pressed were both drawn
    // with the button enabled.
    button.setEnabled (false);
    const auto disabled = render (false);

    EXPECT_EQ (brightest (normal).first, 255);
    // Disabled text is drawn at about half opacity, 128 out of 255.
    EXPECT_NEAR (brightest (disabled).first, 128, 1);
    // Pressing moves the text down by exactly one pixel.
    EXPECT_EQ (lowestInkRow (pressed), lowestInkRow (normal) + 1);
    button.setLookAndFeel (nullptr);
}

} // namespace
} // namespace tamberlo
