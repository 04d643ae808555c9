/*
 * Builds the editor's parameter sections on the Section base. KnobGridSection holds its knobs in
 * grid order, lays them out in a fixed number of columns inside the content area, and dims them
 * with the power button when its base has made one. Detection, MIDI, Gate and Compressor use that
 * grid; Detection and MIDI also add a pill switch in the title strip, placed after the grid in
 * resized. Velocity and Output lay out their own children, and Velocity records the curve
 * display's opaque interior as coveredArea.
 */
#include "KnobSections.h"
#include "Drawing.h"

#include "LayoutGrid.h"
#include "ParameterAttachment.h"

namespace tamberlo
{
namespace
{
    /** A pill in a section's title strip that switches a parameter on and off. */
    std::unique_ptr<Parameters::ButtonAttachment> addTitleSwitch (Section& section, PillButton& button,
                                                                  Parameters& state, ParamId parameter,
                                                                  const char* tooltip)
    {
        // The returned attachment is what ties the pill to its parameter, so the caller must keep
        // it for the section's lifetime.
        button.setClickingTogglesState (true);
        button.setTooltip (tooltip);
        section.addAndMakeVisible (button);
        return attach (state, parameter, button);
    }
} // namespace

//==============================================================================
KnobGridSection::KnobGridSection (const juce::String& titleText, Parameters& parametersToUse,
                                  std::optional<ParamId> enableParameter, juce::Colour accentColour, int columnCount)
    : Section (titleText, &parametersToUse, enableParameter, accentColour),
      parameters (parametersToUse),
      columns (columnCount)
{
}

void KnobGridSection::addKnobs (std::vector<juce::Component*> knobsInGridOrder)
{
    // resized lays out only the knobs held here, so a grid section must pass its knobs before it
    // is first sized.
    knobs = std::move (knobsInGridOrder);
    for (auto* knob : knobs)
        addAndMakeVisible (*knob);
    // Only sections whose base made a power button dim their knobs.
    if (powerButton != nullptr)
        dimWhenOff (knobs);
}

void KnobGridSection::resized()
{
    // The base layout runs first; the grid then fills the content area it leaves.
    Section::resized();
    layoutGrid (knobs, columns, getContentArea());
}

//==============================================================================
DetectionSection::DetectionSection (Parameters& parametersToUse)
    : KnobGridSection ("Detection", parametersToUse, {}, Palette::teal, 4)
{
    // Dynamic ends the first row, beside the other threshold controls.
    addKnobs ({ &thresholdKnob, &sensitivityKnob, &retriggerKnob, &dynAmountKnob, &hpfKnob, &lpfKnob, &dynReleaseKnob,
                &scMarginKnob });
    // The pill switches detectMode on and off.
    preciseAttachment = addTitleSwitch (*this, preciseButton, parameters, ParamId::detectMode,
                                        "Place each hit on the first sample of its waveform, "
                                        "not where its level crossed the threshold");

    sensitivityKnob.slider.setTooltip ("How sharp a rise in level must be to count as a new hit. "
                                       "Higher catches softer, slower attacks");
    retriggerKnob.slider.setTooltip ("Dead time after a hit: prevents double triggers (flams) from one hit");
    dynAmountKnob.slider.setTooltip ("Dynamic threshold: after each hit the threshold jumps up and decays, "
                                     "rejecting ringing and bleed right after loud hits");
    scMarginKnob.slider.setTooltip ("Sidechain bleed rejection: a hit is rejected when the sidechain is louder "
                                    "than the input by more than this");
}

void DetectionSection::resized()
{
    KnobGridSection::resized();
    // The pill is pinned to the title strip's right end: 62 px wide with an 8 px margin, so it
    // moves with every width.
    preciseButton.setBounds (getWidth() - 70, 5, 62, 19);
}

//==============================================================================
VelocitySection::VelocitySection (Parameters& parametersToUse)
    : Section ("Velocity", nullptr, {}, Palette::teal),
      parameters (parametersToUse)
{
    for (auto* component : std::initializer_list<juce::Component*> { &velocityCurve, &inLowKnob, &inHighKnob,
                                                                     &velCurveKnob, &velMinKnob, &velMaxKnob })
        addAndMakeVisible (component);
}

void VelocitySection::resized()
{
    Section::resized();
    auto area = getContentArea();
    const auto halfHeight = area.getHeight() / 2;
    // The curve takes a fixed 127 px strip, trimmed 14 px top and bottom and 6 px on the right. A
    // 120 px tall content area gives a 121 x 92 display.
    velocityCurve.setBounds (area.removeFromLeft (127).withTrimmedTop (14).withTrimmedBottom (14).withTrimmedRight (6));
    layoutGrid ({ &inLowKnob, &inHighKnob, &velCurveKnob }, 3, area.removeFromTop (halfHeight));
    // Both rows use three columns, so the second row's two knobs match the widths of the three
    // above.
    layoutGrid ({ &velMinKnob, &velMaxKnob }, 3, area);
    // Recomputed with every layout, since it follows the curve's bounds: the part of its screen
    // painted opaque.
    coveredArea = roundedInterior (velocityCurve.getBounds(), displayCornerRadius);
}

//==============================================================================
MidiSection::MidiSection (Parameters& parametersToUse)
    : KnobGridSection ("MIDI Out", parametersToUse, {}, Palette::teal, 2)
{
    // In two columns: note and channel on the first row, length and offset on the second.
    addKnobs ({ &noteKnob, &channelKnob, &noteLengthKnob, &midiOffsetKnob });
    thruAttachment = addTitleSwitch (*this, thruButton, parameters, ParamId::midiThru,
                                     "Pass incoming MIDI through to the output");
    midiOffsetKnob.slider.setTooltip ("Shift MIDI notes earlier/later to align with your samples");
}

void MidiSection::resized()
{
    KnobGridSection::resized();
    // 44 px wide, with the same 8 px right margin as Detection's pill.
    thruButton.setBounds (getWidth() - 52, 5, 44, 19);
}

//==============================================================================
GateSection::GateSection (Parameters& parametersToUse)
    : KnobGridSection ("Gate", parametersToUse, ParamId::gateEnable, Palette::teal, 2)
{
    // Built with gateEnable as its enable parameter, which ties the section's power state to that
    // parameter.
    addKnobs ({ &gateAttackKnob, &gateHoldKnob, &gateReleaseKnob, &gateRangeKnob });
}

//==============================================================================
CompressorSection::CompressorSection (Parameters& parametersToUse)
    : KnobGridSection ("Compressor", parametersToUse, ParamId::compEnable, Palette::red, 3)
{
    // Three columns give two rows: threshold, ratio, knee over attack, release, makeup.
    addKnobs ({ &compThresholdKnob, &compRatioKnob, &compKneeKnob, &compAttackKnob, &compReleaseKnob, &compMakeupKnob });
}

//==============================================================================
OutputSection::OutputSection (Parameters& parametersToUse)
    : Section ("Output", nullptr, {}, Palette::teal),
      parameters (parametersToUse)
{
    // Item n follows choice n of the parameter; the second item's text is shorter than the choice's name.
    outputModeBox.addItem ("Processed", 1);
    outputModeBox.addItem ("Listen Detect", 2);
    outputModeBox.addItem ("MIDI Only", 3);
    outputModeAttachment = attach (parameters, ParamId::outputMode, outputModeBox);
    outputModeBox.setTooltip ("Processed: gated/compressed audio. Listen Detect: hear the detection filter. "
                              "MIDI Only: mute audio");
    for (auto* component : std::initializer_list<juce::Component*> { &outputModeBox, &mixKnob, &outputGainKnob })
        addAndMakeVisible (component);
}

void OutputSection::resized()
{
    Section::resized();
    auto area = getContentArea();
    // Below a 24 px box and a 4 px gap, mix and gain split what remains; gain takes the odd pixel.
    outputModeBox.setBounds (area.removeFromTop (24));
    area.removeFromTop (4);
    mixKnob.setBounds (area.removeFromTop (area.getHeight() / 2));
    outputGainKnob.setBounds (area);
}

} // namespace tamberlo
