#pragma once

#include "MatchDisplay.h"
#include "Palette.h"
#include "PillButton.h"
#include "Section.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tamberlo
{

class EditorLink;

/** The "Sound Match" section: the learned sounds' display, LEARN HIT, LEARN BLEED, AUTO-FIT and CLEAR,
    the sidechain bleed switch and the match amount, with its switch for matching. The commands reach the
    processor through its EditorLink. */
class SoundMatchSection : public Section
{
public:
    static constexpr int blinkTicks = 40, blinkOnTicks = 28;

    SoundMatchSection (juce::AudioProcessorValueTreeState& parameters, EditorLink& link);
    ~SoundMatchSection() override;

    void resized() override;

    /** Once per editor tick: repaints the display when the learned sounds changed, blinks the active learn
        button and shows on it how many hits it has learned. */
    void tick();

    /** The clear menu as it reads right now (counts taken at this moment). */
    juce::PopupMenu createClearMenu() const;
    void handleClearMenuResult (int itemId);
    void showClearMenu();

    /** The clear menu's "Reset hit counters". */
    std::function<void()> onResetHitCounters;

    MatchDisplay matchDisplay;
    PillButton learnHitButton { "LEARN HIT", Palette::violet };
    PillButton learnBleedButton { "LEARN BLEED", Palette::red };
    PillButton clearButton { "CLEAR", Palette::teal };
    PillButton autoFitButton { "AUTO-FIT", Palette::teal };
    PillButton scBleedButton { "SC BLEED", Palette::orange };
    juce::Slider matchSlider;
    juce::Label matchLabel;

private:
    void updateMatchLabel();
    void updateLearnButtons();

    juce::AudioProcessorValueTreeState& parameters;
    EditorLink& link;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> matchAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> scBleedAttachment;
    int blinkPhase = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundMatchSection)
};

} // namespace tamberlo
