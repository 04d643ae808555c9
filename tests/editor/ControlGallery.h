/*
 * Builds a fixed 940 × 560 component showing every control side by side: knobs, pill buttons,
 * sections, a combo box, a slider and a tooltip sample. Where a control can be bound, it is bound
 * to the given processor's parameter state. The constructor writes chosen parameter values so each
 * control shows a particular position, and paint adds LEDs, screws, a well and a glassed screen
 * below the controls. The helper add keeps knobs apart from other owned components so knobs can be
 * addressed by index. The look and feel is set first and cleared in the destructor.
 */
#pragma once

#include "editor/Drawing.h"
#include "editor/Knob.h"
#include "editor/PillButton.h"
#include "editor/Section.h"
#include "editor/TamberloLookAndFeel.h"
#include "processor/TamberloProcessor.h"

#include <vector>

namespace tamberlo::test
{

/** Every control in the states worth seeing, side by side, bound to a real processor's parameters.
    Shared by the gallery test (which writes it as PNG) and the paint benchmark. */
class ControlGallery : public juce::Component
{
public:
    static constexpr int width = 940, height = 560;

    explicit ControlGallery (TamberloProcessor& processor)
    {
        // Set before any child is added, so that children without a look and feel of their own use
        // this one.
        setLookAndFeel (&lookAndFeel);
        auto& state = processor.parameters;

        // The normalised value is written to the parameter before its knob is built, so the knobs
        // appear at minimum, centre and maximum, plainly and bipolar.
        struct KnobCase { ParamId id; const char* label; juce::Colour accent; bool bipolar; float normalised; };
        const KnobCase knobCases[] {
            { ParamId::sensitivity, "Min", Palette::teal, false, 0.0f },
            { ParamId::dynAmount, "Centre", Palette::teal, false, 0.5f },
            { ParamId::inHigh, "Max", Palette::violet, false, 1.0f },
            { ParamId::velCurve, "Bipolar min", Palette::yellow, true, 0.0f },
            { ParamId::scMargin, "Bipolar centre", Palette::yellow, true, 0.5f },
            { ParamId::midiOffset, "Bipolar max", Palette::yellow, true, 1.0f },
            { ParamId::threshold, "Threshold", Palette::orange, false, 0.5f },
            { ParamId::gateRange, "Disabled", Palette::teal, false, 0.7f },
            { ParamId::compKnee, "Dynamic Threshold Release", Palette::red, false, 0.3f },
        };
        int x = 12;
        for (const auto& c : knobCases)
        {
            // If the key finds no parameter, its value is left as it is, but the knob is still
            // built.
            if (auto* parameter = state.getParameter (keyOf (c.id)))
                parameter->setValueNotifyingHost (c.normalised);
            auto& knob = add (std::make_unique<Knob> (state, c.id, c.label, c.accent, c.bipolar));
            // Knobs are 80 × 100 and step 88 px, so the nine cases start at x = 12, 100, …, 716.
            knob.setBounds (x, 58, 80, 100);
            x += 88;
        }
        // After the loop x is 12 + 9 × 88 = 804, so this narrows the last knob, which has the long
        // label, to 56 px at x = 716.
        knobs.back()->setBounds (x - 88, 58, 56, 100);
        // Index 7 is the "Disabled" case. Only knobs go into this vector, so the index counts knob
        // cases alone.
        knobs[7]->setEnabled (false);
        // A tenth knob sits right of the row at x = 804 and is only 61 px tall.
        add (std::make_unique<Knob> (state, ParamId::compRatio, "Tiny", Palette::red, false)).setBounds (x, 58, 56, 61);

        struct PillCase { const char* text; juce::Colour accent; bool lit; bool enabled; };
        const PillCase pillCases[] {
            { "LEARN HIT", Palette::teal, true, true },  { "LEARN BLEED", Palette::violet, true, true },
            { "AUTO-FIT", Palette::teal, false, true },  { "CLEAR", Palette::teal, false, false },
            { "THRU", Palette::orange, true, false },
        };
        // Pills step 96 px from x = 12. After the five cases x is 492, which is where the pressed
        // pill goes.
        x = 12;
        for (const auto& c : pillCases)
        {
            auto& pill = add (std::make_unique<PillButton> (c.text, c.accent));
            pill.setToggleState (c.lit, juce::dontSendNotification);
            pill.setEnabled (c.enabled);
            pill.setBounds (x, 176, 88, 24);
            x += 96;
        }
        pressedPill.setBounds (x, 176, 88, 24);
        addAndMakeVisible (pressedPill);

        add (std::make_unique<Section> ("Gate", &state, ParamId::gateEnable, Palette::teal)).setBounds (12, 220, 200, 160);
        add (std::make_unique<Section> ("Compressor", &state, ParamId::compEnable, Palette::red)).setBounds (222, 220, 200, 160);
        // A section with neither a parameter state nor an enable parameter. The next one has a
        // state but no enable.
        add (std::make_unique<Section> ("Detection with a long title", nullptr, std::nullopt, Palette::orange)).setBounds (432, 220, 200, 160);
        add (std::make_unique<Section> ("MIDI", &state, std::nullopt, Palette::yellow)).setBounds (642, 220, 200, 150);
        // Gate switched on and compressor switched off, so both the lit and the unlit section
        // header appear.
        state.getParameter ("gateEnable")->setValueNotifyingHost (1.0f);
        state.getParameter ("compEnable")->setValueNotifyingHost (0.0f);

        // Item ids start at 1, so id 1 is "Gated Output".
        combo.addItemList ({ "Gated Output", "Listen Detection", "MIDI Only" }, 1);
        combo.setSelectedId (1, juce::dontSendNotification);
        combo.setBounds (12, 400, 160, 24);
        addAndMakeVisible (combo);

        matchSlider.setSliderStyle (juce::Slider::LinearHorizontal);
        matchSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        matchSlider.setColour (juce::Slider::trackColourId, Palette::violet);
        matchSlider.setBounds (190, 400, 124, 24);
        addAndMakeVisible (matchSlider);
        // The slider is bound after it has been styled. The value is then written through the
        // parameter, and the attachment carries it to the slider.
        matchAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, "matchAmount", matchSlider);
        state.getParameter ("matchAmount")->setValueNotifyingHost (0.65f);

        tooltip.setBounds (340, 396, 320, 34);
        addAndMakeVisible (tooltip);
    }

    ~ControlGallery() override
    {
        // The look and feel is detached before its member is destroyed, because JUCE asserts if a
        // LookAndFeel is deleted while a component still uses it.
        matchAttachment.reset();
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        drawHeaderBackground (g, getLocalBounds());
        g.setColour (Palette::text);
        g.setFont (boldFont (12.5f, 0.06f));
        g.drawText ("CONTROL GALLERY", 14, 12, 300, 22, juce::Justification::centredLeft);

        float x = 20.0f;
        // Each of the six colours is drawn lit at y = 460 and unlit at y = 490, 28 px apart.
        for (auto colour : { Palette::teal, Palette::yellow, Palette::red, Palette::violet, Palette::orange, Palette::accent })
        {
            drawLed (g, { x, 460.0f, 9.0f, 9.0f }, colour, true);
            drawLed (g, { x, 490.0f, 9.0f, 9.0f }, colour, false);
            x += 28.0f;
        }
        for (int i = 0; i < 6; ++i)
            drawScrew (g, { 220.0f + 26.0f * (float) i, 475.0f + 3.0f * (float) i }, 2.6f + 0.8f * (float) i);
        drawWell (g, { 400.0f, 456.0f, 140.0f, 30.0f }, 3.0f);
        drawScreen (g, { 560.0f, 450.0f, 170.0f, 90.0f }, 6.0f);
        // The glass overlay covers the same rectangle as the screen, so it lies on top of it.
        drawGlassOverlay (g, { 560.0f, 450.0f, 170.0f, 90.0f }, 6.0f);
    }

private:
    /** A pill painted as if held down: mouse state cannot be faked for a snapshot. */
    struct PressedPill : public juce::Component
    {
        // The pill is added but kept hidden, so it is painted only through the paintButton call
        // below.
        PressedPill() { addChildComponent (pill); }
        void resized() override { pill.setBounds (getLocalBounds()); }
        // Both flags are passed as true, so the pill is drawn highlighted and held down without
        // any mouse event.
        void paint (juce::Graphics& g) override { pill.paintButton (g, true, true); }
        PillButton pill { "PRESSED", Palette::teal };
    };

    struct TooltipSample : public juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            // Draws through the inherited look and feel, so the sample shows the gallery's tooltip
            // style at this component's size.
            getLookAndFeel().drawTooltip (g, "Minimum similarity to the learned sound for a hit to trigger",
                                          getWidth(), getHeight());
        }
    };

    template <typename ComponentType>
    ComponentType& add (std::unique_ptr<ComponentType> component)
    {
        // The reference stays valid after the move, because only the owning pointer moves and not
        // the component.
        auto& added = *component;
        addAndMakeVisible (added);
        // Knobs go to their own vector so the constructor can reach them by position, as with
        // back() and [7].
        if constexpr (std::is_same_v<ComponentType, Knob>)
            knobs.push_back (std::move (component));
        else
            others.push_back (std::move (component));
        return added;
    }

    // Declared first, so it is destroyed after every child that uses it.
    TamberloLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::vector<std::unique_ptr<juce::Component>> others;
    PressedPill pressedPill;
    juce::ComboBox combo;
    juce::Slider matchSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> matchAttachment;
    TooltipSample tooltip;
};

} // namespace tamberlo::test
