/*
 * Declares the parameter sections of the bottom row. KnobGridSection keeps pointers to its knobs
 * in row-by-row order and places them in a grid with a fixed column count. DetectionSection,
 * MidiSection, GateSection and CompressorSection build on it, while VelocitySection and
 * OutputSection derive from Section and lay out their own controls. Every Knob is built by a
 * default member initializer that uses a parameters reference, so that reference must be
 * initialised before the knobs. In grid sections the base class provides it; the other two declare
 * it as their first member. The toggle buttons and the output combo box are bound through
 * attachments owned by unique_ptr.
 */
#pragma once

#include "Knob.h"
#include "Palette.h"
#include "PillButton.h"
#include "Section.h"
#include "VelocityCurveDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace tamberlo
{

// The six sections of parameter controls along the bottom of the window. Each holds its controls, binds
// them to their parameters and lays them out inside its content area.

/** A section whose knobs fill its content area as a grid; with a switch, they are dimmed while it is off. */
class KnobGridSection : public Section
{
public:
    // columns fixes how many knobs share a grid row for the section's whole lifetime, because the
    // field that keeps it is const.
    KnobGridSection (const juce::String& title, juce::AudioProcessorValueTreeState& parameters,
                     std::optional<ParamId> enableParameter, juce::Colour accent, int columns);
    void resized() override;

protected:
    /** Adds the knobs, in grid order: row by row. */
    void addKnobs (std::vector<juce::Component*> knobsInGridOrder);

    // Protected so that the Knob members of derived classes can bind to it in their initializers.
    // Base subobjects are constructed before derived members, so it is already set when those
    // initializers run.
    juce::AudioProcessorValueTreeState& parameters;

private:
    // Raw pointers that own nothing, kept in the order given to addKnobs. The components they
    // point to must live as long as this section lays them out.
    std::vector<juce::Component*> knobs;
    const int columns;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobGridSection)
};

class DetectionSection : public KnobGridSection
{
public:
    explicit DetectionSection (juce::AudioProcessorValueTreeState& parameters);
    void resized() override;

    Knob thresholdKnob { parameters, ParamId::threshold, "Threshold", Palette::orange, false };
    Knob sensitivityKnob { parameters, ParamId::sensitivity, "Sensitivity", Palette::teal, false };
    Knob retriggerKnob { parameters, ParamId::retrigger, "Retrigger", Palette::teal, false };
    Knob hpfKnob { parameters, ParamId::hpf, "HPF", Palette::teal, false };
    Knob lpfKnob { parameters, ParamId::lpf, "LPF", Palette::teal, false };
    Knob dynAmountKnob { parameters, ParamId::dynAmount, "Dynamic", Palette::orange, false };
    Knob dynReleaseKnob { parameters, ParamId::dynRelease, "Dyn Rel", Palette::orange, false };
    Knob scMarginKnob { parameters, ParamId::scMargin, "SC Margin", Palette::orange, true };
    PillButton preciseButton { "PRECISE", Palette::teal };

private:
    // Declared after preciseButton, so it is destroyed first and never outlives the button it is
    // bound to.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> preciseAttachment;
};

// Derives from Section directly rather than from the grid, so its resized places the curve display
// and the five knobs itself.
class VelocitySection : public Section
{
    juce::AudioProcessorValueTreeState& parameters; // first: the controls below are bound with it

public:
    explicit VelocitySection (juce::AudioProcessorValueTreeState& parameters);
    void resized() override;

    // MainPanel ticks this display on every refresh and passes it the level and velocity of
    // triggered and learned-target hits.
    VelocityCurveDisplay velocityCurve { parameters };
    Knob inLowKnob { parameters, ParamId::inLow, "In Low", Palette::teal, false };
    Knob inHighKnob { parameters, ParamId::inHigh, "In High", Palette::teal, false };
    Knob velCurveKnob { parameters, ParamId::velCurve, "Curve", Palette::teal, true };
    Knob velMinKnob { parameters, ParamId::velMin, "Vel Min", Palette::teal, false };
    Knob velMaxKnob { parameters, ParamId::velMax, "Vel Max", Palette::teal, false };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelocitySection)
};

class MidiSection : public KnobGridSection
{
public:
    explicit MidiSection (juce::AudioProcessorValueTreeState& parameters);
    void resized() override;

    Knob noteKnob { parameters, ParamId::note, "Note", Palette::teal, false };
    Knob channelKnob { parameters, ParamId::channel, "Channel", Palette::teal, false };
    Knob noteLengthKnob { parameters, ParamId::noteLength, "Length", Palette::teal, false };
    Knob midiOffsetKnob { parameters, ParamId::midiOffset, "Offset", Palette::teal, true };
    PillButton thruButton { "THRU", Palette::teal };

private:
    // Declared after thruButton, so it is destroyed before the button it is bound to.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> thruAttachment;
};

// Declares no resized override, so its four knobs are placed by KnobGridSection alone.
class GateSection : public KnobGridSection
{
public:
    explicit GateSection (juce::AudioProcessorValueTreeState& parameters);

    Knob gateAttackKnob { parameters, ParamId::gateAttack, "Attack", Palette::teal, false };
    Knob gateHoldKnob { parameters, ParamId::gateHold, "Hold", Palette::teal, false };
    Knob gateReleaseKnob { parameters, ParamId::gateRelease, "Release", Palette::teal, false };
    Knob gateRangeKnob { parameters, ParamId::gateRange, "Range", Palette::teal, false };
};

// Six knobs, placed only by the base grid because no resized override is declared.
class CompressorSection : public KnobGridSection
{
public:
    explicit CompressorSection (juce::AudioProcessorValueTreeState& parameters);

    Knob compThresholdKnob { parameters, ParamId::compThreshold, "Threshold", Palette::red, false };
    Knob compRatioKnob { parameters, ParamId::compRatio, "Ratio", Palette::red, false };
    Knob compKneeKnob { parameters, ParamId::compKnee, "Knee", Palette::red, false };
    Knob compAttackKnob { parameters, ParamId::compAttack, "Attack", Palette::red, false };
    Knob compReleaseKnob { parameters, ParamId::compRelease, "Release", Palette::red, false };
    Knob compMakeupKnob { parameters, ParamId::compMakeup, "Makeup", Palette::red, false };
};

class OutputSection : public Section
{
    juce::AudioProcessorValueTreeState& parameters; // first: the controls below are bound with it

public:
    explicit OutputSection (juce::AudioProcessorValueTreeState& parameters);
    void resized() override;

    juce::ComboBox outputModeBox;
    Knob mixKnob { parameters, ParamId::mix, "Mix", Palette::teal, false };
    Knob outputGainKnob { parameters, ParamId::outputGain, "Gain", Palette::teal, true };

private:
    // Declared after outputModeBox, so it is destroyed before the box. A ComboBoxAttachment maps
    // the parameter onto item indices, so the box's items need to exist when the attachment is
    // created.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> outputModeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputSection)
};

} // namespace tamberlo
