/*
 * Checks Section, a titled panel with an optional power switch: where its content area lies for a
 * given size, when the switch exists, how the switch and its parameter stay in step, how the title
 * and LED dim when it is off, and that painting over a supplied backdrop gives the same pixels as
 * painting over the real parent. Each test builds its own Section; the switch tests also need a
 * TamberloProcessor for its parameter tree.
 */
#include "RenderHarness.h"

#include "editor/Drawing.h"
#include "editor/Palette.h"
#include "editor/Section.h"
#include "processor/TamberloProcessor.h"

#include <gtest/gtest.h>

namespace tamberlo
{
namespace
{

TEST (Section, contentAreaLiesBelowTheTitleStripAndNeverGoesNegative)
{
    struct Case { int width, height; juce::Rectangle<int> content; };
    // The content area keeps an 8 px margin at each side, a 32 px strip on top and 4 px below: at
    // 296 x 196 that is 296 − 16 = 280 wide and 196 − 36 = 160 high, and any size too small for
    // the margins yields an empty rectangle at (8, 32), not a negative one.
    const Case cases[] {
        { 296, 196, { 8, 32, 280, 160 } },
        { 16, 36, { 8, 32, 0, 0 } },
        { 10, 20, { 8, 32, 0, 0 } },
        { 0, 0, { 8, 32, 0, 0 } },
    };
    Section section ("Gate", nullptr, std::nullopt, Palette::teal);
    for (const auto& c : cases)
    {
        section.setSize (c.width, c.height);
        EXPECT_EQ (section.getContentArea(), c.content) << c.width << " x " << c.height;
    }
}

TEST (Section, withoutStateOrParameterThereIsNoSwitch)
{
    TamberloProcessor processor;
    // The switch needs both a parameter tree and a parameter id; lacking either one, powerButton
    // stays null.
    EXPECT_EQ (Section ("Detection", nullptr, ParamId::gateEnable, Palette::teal).powerButton, nullptr);
    EXPECT_EQ (Section ("Detection", &processor.parameters, std::nullopt, Palette::teal).powerButton, nullptr);
}

TEST (Section, switchFlipsItsParameterAndReportsEveryChangeWhereverItComesFrom)
{
    TamberloProcessor processor;
    auto* enable = processor.parameters.getParameter ("gateEnable");
    // Switched on before the Section exists, so the button must take the current value when it is
    // constructed.
    enable->setValueNotifyingHost (1.0f);

    Section section ("Gate", &processor.parameters, ParamId::gateEnable, Palette::teal);
    section.setSize (300, 200);
    ASSERT_NE (section.powerButton, nullptr);
    // An 18 px square 5 px from the top and 8 px from the right edge: 300 − 8 − 18 = 274.
    EXPECT_EQ (section.powerButton->getBounds(), juce::Rectangle<int> (274, 5, 18, 18));
    EXPECT_EQ (section.powerButton->getTooltip(), "Enable Gate");
    EXPECT_TRUE (section.powerButton->getToggleState());

    int changes = 0;
    section.onEnableChanged = [&] { ++changes; };

    // One click turns the button off, writes 0 to the parameter and fires onEnableChanged once.
    test::click (*section.powerButton);
    EXPECT_EQ (changes, 1);
    EXPECT_FALSE (section.powerButton->getToggleState());
    EXPECT_EQ (enable->getValue(), 0.0f);

    // Host automation or a program change, on the message thread.
    enable->setValueNotifyingHost (1.0f);
    // A value set from outside the button reaches it too and fires the callback a second time.
    EXPECT_EQ (changes, 2);
    EXPECT_TRUE (section.powerButton->getToggleState());
}

TEST (Section, titleLedAndTitleDimWhenSwitchedOff)
{
    TamberloProcessor processor;
    auto* enable = processor.parameters.getParameter ("compEnable");
    Section section ("Compressor", &processor.parameters, ParamId::compEnable, Palette::red);
    section.setSize (200, 160);

    // The LED's centre, and the brightest title pixel.
    const auto look = [&]
    {
        const auto image = test::renderComponent (section);
        int titleRed = 0;
        // Scans x 22..119, y 8..23, the title strip right of the LED, for its strongest red
        // channel.
        for (int y = 8; y < 24; ++y)
            for (int x = 22; x < 120; ++x)
                titleRed = std::max (titleRed, (int) image.getPixelAt (x, y).getRed());
        return std::make_pair (test::pixelAt (image, 12, 15), titleRed);
    };

    enable->setValueNotifyingHost (1.0f);
    const auto [ledOn, titleOn] = look();
    enable->setValueNotifyingHost (0.0f);
    const auto [ledOff, titleOff] = look();

    EXPECT_GT (ledOn.getBrightness(), 0.8f);
    EXPECT_LT (ledOff.getBrightness(), 0.6f * ledOn.getBrightness());
    EXPECT_GT (titleOn, 230);
    EXPECT_LT (titleOff, 170);
}

// True only for whole-number scales such as 1 and 2; 0.78125 is not one.
bool isWhole (float scale) { return juce::exactlyEqual (scale, std::round (scale)); }

TEST (Section, overABackdropLooksAsItsLookBlendedOverThatBackdrop)
{
    // A section placed in a parent whose background is metal and a bright stripe, so a copy from the wrong
    // place or a transparent part left unblended shows.
    for (const float scale : { 1.0f, 2.0f, 0.78125f })
    {
        SCOPED_TRACE (scale);
        // The backdrop is in device pixels: at 0.78125 it is ceil(312.5) x ceil(234.375) = 313 x
        // 235.
        juce::Image backdrop (juce::Image::RGB, (int) std::ceil (400 * scale), (int) std::ceil (300 * scale), true,
                              juce::SoftwareImageType());
        {
            juce::Graphics g (backdrop);
            g.addTransform (juce::AffineTransform::scale (scale));
            drawHeaderBackground (g, { 0, 0, 400, 300 });
            g.setColour (Palette::accent);
            // The stripe spans y 95..107, so it crosses the section's top edge at y 100.
            g.fillRect (0.0f, 95.0f, 400.0f, 12.0f);
        }

        juce::Component parent;
        parent.setSize (400, 300);
        const auto paintSection = [&] (bool overBackdrop)
        {
            Section section ("Gate", nullptr, std::nullopt, Palette::teal);
            // Added as an invisible child so the section has a parent while it paints, and
            // detached again before the local section ends.
            parent.addChildComponent (section);
            section.setBounds (40, 100, 200, 160);
            if (overBackdrop)
                section.setBackdrop ([&backdrop] (float) -> const juce::Image& { return backdrop; });

            // The window under the section: the backdrop, or a colour the section must cover.
            auto window = overBackdrop ? juce::Image (juce::Image::RGB, backdrop.getWidth(), backdrop.getHeight(), true,
                                                      juce::SoftwareImageType())
                                       : backdrop.createCopy();
            {
                juce::Graphics g (window);
                if (overBackdrop)
                    g.fillAll (juce::Colours::magenta);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.reduceClipRegion (section.getBounds());
                g.setOrigin (section.getPosition());
                // Paints only the section, at its own place under the scale transform, as its
                // parent's painting would call it.
                section.paint (g);
            }
            parent.removeChildComponent (&section);
            // At a fractional scale the section's edge pixels are partly the parent's: they are left out.
            const auto device = section.getBounds().toFloat() * scale;
            // At 0.78125 the section covers (31.25, 78.125, 156.25, 125); its smallest container
            // (31, 78, 157, 126), less one pixel on each side, is (32, 79, 155, 124).
            return window.getClippedImage (device.getSmallestIntegerContainer().reduced (isWhole (scale) ? 0 : 1));
        };

        // Over the backdrop the section must draw that backdrop itself, since magenta lies under
        // it; the result must be within 3 levels of painting straight over the real backdrop.
        EXPECT_LE (test::maxChannelDifference (paintSection (true), paintSection (false)), 3);
    }
}

} // namespace
} // namespace tamberlo
