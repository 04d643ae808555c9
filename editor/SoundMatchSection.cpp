/*
 * A Section subclass that wires the learned-sound display, the learn, clear and auto-fit buttons,
 * the sidechain bleed toggle and the match amount slider to the processor. Commands go to the
 * EditorLink as requests, and the two switches are bound to parameters through attachments. tick,
 * called from outside once per editor tick, refreshes the display and shows the requested learn
 * mode on the learn buttons, blinking them and showing the current hit counts. resized stacks the
 * display, the button row and the match row inside the content area. It then marks the display's
 * rounded area as covered, so the section's look leaves it alone.
 */
#include "SoundMatchSection.h"
#include "Drawing.h"

#include "ParameterAttachment.h"
#include "processor/EditorLink.h"

namespace tamberlo
{

SoundMatchSection::SoundMatchSection (juce::AudioProcessorValueTreeState& parametersToUse, EditorLink& linkToUse)
    : Section ("Sound Match", &parametersToUse, ParamId::matchEnable, Palette::violet),
      matchDisplay (linkToUse),
      parameters (parametersToUse),
      link (linkToUse)
{
    addAndMakeVisible (matchDisplay);

    for (auto* button : { &learnHitButton, &learnBleedButton, &clearButton, &autoFitButton, &scBleedButton })
        addAndMakeVisible (*button);
    learnHitButton.setTooltip ("Learn the drum to trigger: play several hits while active, click again to stop");
    learnBleedButton.setTooltip ("Learn bleed to reject (hi-hat, other drums): play several bleed hits while active");
    clearButton.setTooltip ("Clear learned sounds");
    autoFitButton.setTooltip ("Set threshold and velocity input range from the hits learned with LEARN HIT");
    scBleedButton.setTooltip ("Reject hits that are louder on the sidechain input "
                              "(connect the bleed source's mic to the sidechain)");

    // The editor is the only writer of the learn mode, so a plain read-then-request is enough.
    learnHitButton.onClick = [this]
    {
        // Any mode other than target, including bleed, switches to target; target switches to off.
        // So pressing LEARN HIT while learning bleed moves straight to learning the target.
        const auto mode = link.getRequestedLearnMode() != LearnMode::target ? LearnMode::target : LearnMode::off;
        link.requestLearnMode (mode);

        // Learning the target is pointless with matching off; stopping leaves the switch alone.
        if (mode == LearnMode::target)
            if (auto* matchEnable = parameters.getParameter (keyOf (ParamId::matchEnable)))
                matchEnable->setValueNotifyingHost (1.0f);
    };
    learnBleedButton.onClick = [this]
    {
        // Toggles between bleed and off in the same way; any other mode switches to bleed.
        link.requestLearnMode (link.getRequestedLearnMode() == LearnMode::bleed ? LearnMode::off : LearnMode::bleed);
    };
    clearButton.onClick = [this] { showClearMenu(); };
    autoFitButton.onClick = [this] { link.autoFit(); };

    // The button holds its own on/off state, which the attachment keeps in step with scEnable.
    scBleedButton.setClickingTogglesState (true);
    scBleedAttachment = attach (parameters, ParamId::scEnable, scBleedButton);

    matchSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    matchSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    matchSlider.setColour (juce::Slider::trackColourId, Palette::violet);
    matchSlider.setTooltip ("Minimum similarity to the learned sound for a hit to trigger");
    // Runs on every value change, including those the attachment makes, so the label follows host
    // automation.
    matchSlider.onValueChange = [this] { updateMatchLabel(); };
    matchLabel.setFont (juce::FontOptions (11.0f, juce::Font::bold));
    matchLabel.setColour (juce::Label::textColourId, Palette::text);
    // Clicks on the label pass through to the section beneath it.
    matchLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (matchLabel);
    matchAttachment = attach (parameters, ParamId::matchAmount, matchSlider);
    // Called once after attaching, so the label shows the parameter's current value before any
    // change.
    updateMatchLabel();
    addAndMakeVisible (matchSlider);

    // Matching off leaves learning, fitting and the sidechain switch as useful as before.
    dimWhenOff ({ &matchSlider, &matchLabel });
}

SoundMatchSection::~SoundMatchSection() = default;

void SoundMatchSection::resized()
{
    // Lets the base class place the power button before the content is laid out.
    Section::resized();

    auto area = getContentArea();
    matchDisplay.setBounds (area.removeFromTop (92));
    area.removeFromTop (6);

    auto buttons = area.removeFromTop (24);
    // The buttons get widths of unit + 6, unit + 10 and unit - 4, and CLEAR takes what is left
    // after three 4 px gaps. For a 284 px row, unit is 68, giving 74, 78 and 64, and CLEAR gets
    // 56.
    const auto unit = (buttons.getWidth() - 12) / 4;
    learnHitButton.setBounds (buttons.removeFromLeft (std::max (unit + 6, 0)));
    buttons.removeFromLeft (4);
    learnBleedButton.setBounds (buttons.removeFromLeft (std::max (unit + 10, 0)));
    buttons.removeFromLeft (4);
    autoFitButton.setBounds (buttons.removeFromLeft (std::max (unit - 4, 0)));
    buttons.removeFromLeft (4);
    clearButton.setBounds (buttons);
    area.removeFromTop (6);

    auto matchRow = area.removeFromTop (24);
    // SC BLEED takes 78 px on the right, the label 88 px on the left, and the slider the rest.
    scBleedButton.setBounds (matchRow.removeFromRight (78));
    matchRow.removeFromRight (6);
    matchLabel.setBounds (matchRow.removeFromLeft (88));
    matchSlider.setBounds (matchRow);

    // The display repainting inside covers the section's look there with its screen.
    coveredArea = roundedInterior (matchDisplay.getBounds(), displayCornerRadius);
}

void SoundMatchSection::tick()
{
    matchDisplay.tick();
    updateLearnButtons();
}

void SoundMatchSection::updateLearnButtons()
{
    // blinkPhase cycles through 0 to 39, and the active learn button is lit for the first 28 ticks
    // of each cycle.
    blinkPhase = (blinkPhase + 1) % blinkTicks;
    const auto mode = link.getRequestedLearnMode();
    const auto blinkOn = blinkPhase < blinkOnTicks;

    // dontSendNotification keeps these updates from running the buttons' onClick handlers.
    learnHitButton.setToggleState (mode == LearnMode::target && blinkOn, juce::dontSendNotification);
    learnBleedButton.setToggleState (mode == LearnMode::bleed && blinkOn, juce::dontSendNotification);
    learnHitButton.setButtonText (mode == LearnMode::target ? "LEARNING " + juce::String (link.getTarget().count.load())
                                                            : juce::String ("LEARN HIT"));
    learnBleedButton.setButtonText (mode == LearnMode::bleed ? "LEARNING " + juce::String (link.getBleed().count.load())
                                                             : juce::String ("LEARN BLEED"));
}

void SoundMatchSection::updateMatchLabel()
{
    // The slider value is rounded to a whole number, so 72.6 reads "MATCH 73%".
    matchLabel.setText ("MATCH " + juce::String (juce::roundToInt (matchSlider.getValue())) + "%",
                        juce::dontSendNotification);
}

juce::PopupMenu SoundMatchSection::createClearMenu() const
{
    juce::PopupMenu menu;
    // The item IDs 1 to 4 are the values that handleClearMenuResult checks.
    menu.addItem (1, "Clear learned target (" + juce::String (link.getTarget().count.load()) + " hits)");
    menu.addItem (2, "Clear learned bleed (" + juce::String (link.getBleed().count.load()) + " hits)");
    menu.addItem (3, "Clear all");
    menu.addSeparator();
    menu.addItem (4, "Reset hit counters");
    return menu;
}

void SoundMatchSection::handleClearMenuResult (int itemId)
{
    // Item 3 clears both the target and the bleed. Any other ID, such as the 0 of a dismissed
    // menu, does nothing.
    if (itemId == 1 || itemId == 3)
        link.requestClearTarget();
    if (itemId == 2 || itemId == 3)
        link.requestClearBleed();
    // Item 4 does nothing when no owner has set onResetHitCounters.
    if (itemId == 4 && onResetHitCounters)
        onResetHitCounters();
}

void SoundMatchSection::showClearMenu()
{
    // The menu returns asynchronously. The SafePointer drops the result if the section was deleted
    // while the menu was open.
    createClearMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (clearButton),
                                     [safeThis = juce::Component::SafePointer<SoundMatchSection> (this)] (int result)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->handleClearMenuResult (result);
                                     });
}

} // namespace tamberlo
