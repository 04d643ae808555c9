/*
 * Builds the Last Hit section. The hit info panel fills the content area, and a TEST pill at the
 * top right asks the editor link for a test note at velocity 100.
 */
#include "LastHitSection.h"
#include "Drawing.h"

#include "processor/EditorLink.h"

namespace tamberlo
{

LastHitSection::LastHitSection (juce::AudioProcessorValueTreeState& parameters, EditorLink& link)
    : Section ("Last Hit", nullptr, {}, Palette::teal),
      hitInfo (parameters)
{
    addAndMakeVisible (hitInfo);
    addAndMakeVisible (testButton);
    testButton.setTooltip ("Send a test note (velocity 100) to check your MIDI routing");
    // Captures link by reference, so the link must outlive this section.
    testButton.onClick = [&link] { link.requestTestNote (100); };
}

void LastHitSection::resized()
{
    Section::resized();
    testButton.setBounds (getWidth() - 62, 5, 54, 19);
    hitInfo.setBounds (getContentArea());
    coveredArea = roundedInterior (hitInfo.getBounds(), displayCornerRadius);
}

} // namespace tamberlo
