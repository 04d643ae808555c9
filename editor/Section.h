#pragma once

#include "Backdrop.h"
#include "CachedLayer.h"
#include "PowerButton.h"

#include "processor/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <vector>

namespace tamberlo
{

/** A titled metal panel that holds a group of controls, optionally with an enable switch bound to a
    boolean parameter. The owner adds and places the children inside getContentArea(). */
class Section : public juce::Component
{
public:
    static constexpr float dimmedAlpha = 0.45f;

    /** Without a state or an enable parameter the section has no switch and always looks enabled. */
    Section (const juce::String& title, juce::AudioProcessorValueTreeState* state, std::optional<ParamId> enableParameter,
             juce::Colour accent);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The local bounds below the 28 px title strip, inset 8 px at the sides and 4 px at top and bottom. */
    juce::Rectangle<int> getContentArea() const;

    /** What the panel covers with opaque paint, in the parent's coordinates: the parent need not paint there. */
    juce::RectangleList<int> getOpaqueArea() const;

    /** What a child display covers with opaque paint, in local coordinates: the section's look is not
        blitted there when the display repaints. */
    juce::RectangleList<int> coveredArea;

    /** What the parent paints under the section: given, the section's look is drawn over its part of it,
        an opaque picture copied whole rather than blended piece by piece over the window. */
    void setBackdrop (Backdrop backdropOfParent);

    std::unique_ptr<PowerButton> powerButton;

    /** Called when the switch flips, from a click or from the parameter changing elsewhere. */
    std::function<void()> onEnableChanged;

    /** Draws these children dimmed while the switch is off, from now on; dimmed, they stay operable. */
    void dimWhenOff (std::vector<juce::Component*> components);

private:
    void updateDimming();

    std::vector<juce::Component*> dimmedWhenOff;

    void moved() override;

    void paintLook (juce::Graphics&, bool enabled) const;
    CachedLayer makeLook (bool enabled);
    void remakeLooks();

    Backdrop backdrop;

    juce::String title;
    juce::Colour accent;

    // Gradients and grain over the whole section, repainted whenever a display inside repaints: drawn
    // once per size, scale and switch state in the process (and place, over a backdrop), then blitted.
    CachedLayer lit = makeLook (true), unlit = makeLook (false);
    // Declared after the button it binds, so it detaches first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Section)
};

} // namespace tamberlo
