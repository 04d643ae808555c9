/*
 * A titled panel that paints itself from one of two cached pictures, lit or unlit, and can carry a
 * power button bound to a boolean parameter. The constructor creates the button and its attachment
 * only when it gets both a state and a parameter. A click, or a parameter change that arrives as
 * one, dims the registered children, calls onEnableChanged and repaints, so paint shows the other
 * picture. Both pictures are rebuilt by remakeLooks when a backdrop is set, and again on every
 * move while a backdrop is present, because that picture depends on where the section lies.
 * coveredArea, which the owner fills, is kept out of both paint and the cached drawing.
 */
#include "Section.h"

#include "Drawing.h"
#include "ParameterAttachment.h"

#include <cmath>

namespace tamberlo
{
namespace
{
    // Shared by getOpaqueArea and paintLook, so the area reported as opaque matches the painted
    // corners.
    constexpr float cornerRadius = 5.0f;
    // The content area starts 4 px below this line, and the divider is drawn at this y.
    constexpr int titleStripHeight = 28;
    constexpr int screwMinimumHeight = 150;
} // namespace

Section::Section (const juce::String& titleText, juce::AudioProcessorValueTreeState* state,
                  std::optional<ParamId> enableParameter, juce::Colour accentColour)
    : title (titleText), accent (accentColour)
{
    // Without a button, powerButton stays null, and updateDimming and paint then treat the section
    // as enabled.
    if (state == nullptr || ! enableParameter.has_value())
        return;

    powerButton = std::make_unique<PowerButton> (accent);
    addAndMakeVisible (*powerButton);
    attachment = attach (*state, *enableParameter, *powerButton);

    // The attachment sets the toggle state with a synchronous click, so host automation and program
    // changes arrive here just like a click does.
    powerButton->onClick = [this]
    {
        updateDimming();
        if (onEnableChanged)
            onEnableChanged();
        // The repaint is what swaps the lit and unlit looks.
        repaint();
    };

    // The tooltip is set only when the state knows the parameter, and its name is cut to 64
    // characters.
    if (auto* parameter = state->getParameter (keyOf (*enableParameter)))
        powerButton->setTooltip ("Enable " + parameter->getName (64));
}

juce::Rectangle<int> Section::getContentArea() const
{
    // For a 300 x 200 section this gives { 8, 32, 284, 164 }. On tiny sizes the width and height
    // clamp to 0.
    return { 8, titleStripHeight + 4, std::max (getWidth() - 16, 0), std::max (getHeight() - titleStripHeight - 8, 0) };
}

void Section::dimWhenOff (std::vector<juce::Component*> components)
{
    // The list replaces any earlier one. Only raw pointers are kept, so each component must
    // outlive any later dimming update.
    dimmedWhenOff = std::move (components);
    updateDimming();
}

void Section::updateDimming()
{
    const bool enabled = powerButton == nullptr || powerButton->getToggleState();
    for (auto* component : dimmedWhenOff)
        component->setAlpha (enabled ? 1.0f : dimmedAlpha);
}

void Section::resized()
{
    if (powerButton != nullptr)
        powerButton->setBounds (getWidth() - 26, 5, 18, 18);
}

juce::RectangleList<int> Section::getOpaqueArea() const
{
    // drawPanel fills the panel, inset 1 px, with opaque colours inside its rounded corners.
    return roundedInterior (getBounds().reduced (1), cornerRadius);
}

CachedLayer Section::makeLook (bool enabled)
{
    // The name separates the looks by title, accent colour and switch state.
    const auto name = "Section " + title + " " + accent.toDisplayString (true) + (enabled ? " lit" : " unlit");
    // Over a backdrop, the parent's picture under the corners and the shadow comes with the look: it is
    // copied whole, with no transparent parts to find and blend, and depends on where the section lies.
    const auto overBackdrop = backdrop != nullptr;

    return CachedLayer ([this, enabled] (juce::Graphics& g, juce::Rectangle<float>)
                        {
                            // Never blitted where a display covers the section: not drawn there either.
                            for (const auto& area : coveredArea)
                                g.excludeClipRegion (area);

                            if (backdrop != nullptr)
                            {
                                const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
                                paintBackdrop (g, backdrop (scale), getBounds(), scale);
                            }
                            paintLook (g, enabled);
                        },
                        overBackdrop ? CachedLayer::Coverage::opaque : CachedLayer::Coverage::sparse,
                        overBackdrop ? name + " over the backdrop at " + getPosition().toString() : name);
}

void Section::setBackdrop (Backdrop backdropOfParent)
{
    backdrop = std::move (backdropOfParent);
    // The coverage and the name both depend on whether a backdrop exists, so both looks are
    // rebuilt.
    remakeLooks();
}

void Section::moved()
{
    // Without a backdrop the look does not depend on position, so a move needs no rebuild.
    if (backdrop != nullptr)
        remakeLooks();
}

void Section::remakeLooks()
{
    lit = makeLook (true);
    unlit = makeLook (false);
}

void Section::paint (juce::Graphics& g)
{
    for (const auto& area : coveredArea)
        g.excludeClipRegion (area);

    (powerButton == nullptr || powerButton->getToggleState() ? lit : unlit).paint (g, getLocalBounds());
}

void Section::paintLook (juce::Graphics& g, bool enabled) const
{
    const int width = getWidth(), height = getHeight();
    const juce::Rectangle<float> b { 1.0f, 1.0f, (float) std::max (width - 2, 0), (float) std::max (height - 2, 0) };
    const auto black = juce::Colours::black;
    const auto white = juce::Colours::white;

    {
        // The shadow shows only around the panel, whose interior drawPanel covers with opaque paint (in
        // whole device pixels only at a whole pixel scale).
        juce::Graphics::ScopedSaveState state (g);
        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        // Only at a whole pixel scale does the excluded interior line up with device pixels. At
        // other scales the whole shadow is drawn and the panel paints over it.
        if (juce::exactlyEqual (scale, std::round (scale)))
            for (const auto& covered : roundedInterior (b.toNearestInt(), cornerRadius))
                if (! covered.isEmpty())
                    g.excludeClipRegion (covered);
        g.setColour (withAlphaByte (black, 0x8C));
        // The shadow sits 1 px lower than the panel and reaches half a pixel past it on each side.
        g.fillRoundedRectangle (b.getX() - 0.5f, b.getY() + 1.0f, b.getWidth() + 1.0f, b.getHeight() + 1.0f, cornerRadius);
    }

    drawPanel (g, b, Palette::panel, cornerRadius, coveredArea);

    juce::ColourGradient bevel (withAlphaByte (white, 0x33), 0.0f, b.getY(),
                                withAlphaByte (black, 0x80), 0.0f, b.getBottom(), false);
    bevel.addColour (0.12, withAlphaByte (white, 13));
    bevel.addColour (0.85, withAlphaByte (black, 38));
    g.setGradientFill (bevel);
    g.drawRoundedRectangle (b.reduced (0.75f), cornerRadius, 1.5f);

    g.setColour (withAlphaByte (black, 0xD9));
    g.drawRoundedRectangle (b.expanded (0.25f), cornerRadius + 0.25f, 0.8f);

    // Screws go in the two bottom corners, 8 px in, and only on sections taller than 150 px.
    if (height > screwMinimumHeight)
    {
        drawScrew (g, { 8.0f, (float) height - 8.0f }, 2.6f);
        drawScrew (g, { (float) width - 8.0f, (float) height - 8.0f }, 2.6f);
    }

    drawLed (g, { 9.0f, 12.0f, 7.0f, 7.0f }, accent, enabled);

    // The title is drawn at half alpha while the switch is off.
    g.setColour (withAlphaByte (Palette::accent, enabled ? 0xFF : 0x80));
    g.setFont (boldFont (12.5f, 0.06f));
    // The 52 px taken from the width leave room for the LED on the left and the power button on
    // the right.
    g.drawText (title.toUpperCase(), juce::Rectangle<int> (21, 6, width - 52, 20), juce::Justification::centredLeft, true);

    // The two-line divider, dark above light, is drawn only when the width exceeds 16 px.
    if (width - 8 > 8)
    {
        g.setColour (withAlphaByte (black, 0xB2));
        g.fillRect (8, titleStripHeight, width - 16, 1);
        g.setColour (withAlphaByte (white, 0x12));
        g.fillRect (8, titleStripHeight + 1, width - 16, 1);
    }
}

} // namespace tamberlo
