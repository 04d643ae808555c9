#pragma once

#include "HitInfoPanel.h"
#include "Palette.h"
#include "PillButton.h"
#include "Section.h"

namespace tamberlo
{

class EditorLink;

/** The "Last Hit" section: what was decided about the latest hit, the hit counters, and TEST, which asks
    the processor for a test note. */
class LastHitSection : public Section
{
public:
    LastHitSection (juce::AudioProcessorValueTreeState& parameters, EditorLink& link);

    void resized() override;

    HitInfoPanel hitInfo;
    PillButton testButton { "TEST", Palette::teal };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LastHitSection)
};

} // namespace tamberlo
