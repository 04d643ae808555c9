#pragma once

#include "HitInfoPanel.h"
#include "Knob.h"
#include "LevelMeters.h"
#include "MatchDisplay.h"
#include "Palette.h"
#include "PillButton.h"
#include "Section.h"
#include "VelocityCurveDisplay.h"
#include "WaveformDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamberlo
{

class TamberloProcessor;

/** The editor's whole content on a fixed 1280 x 640 canvas (the editor scales it): header, presets, the
    waveform, meters, Sound Match and Last Hit sections and the six knob sections, each control bound to
    its parameter or command. refresh() is the only path from the audio thread to the screen. */
class MainPanel : public juce::Component
{
public:
    static constexpr int canvasWidth = 1280, canvasHeight = 640;
    static constexpr int headerHeight = 46;
    static constexpr int blinkTicks = 40, blinkOnTicks = 28;
    static constexpr float dimmedAlpha = 0.45f;

    explicit MainPanel (TamberloProcessor& processor);
    ~MainPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Once per editor tick: drains both queues into the displays, blinks the learn buttons, rebuilds the
        status line and follows the host's program changes. */
    void refresh();

    void updateSectionStates();
    void updateMatchLabel();
    void showClearMenu();

    /** The clear menu as it reads right now (counts taken at this moment). */
    juce::PopupMenu createClearMenu() const;
    void handleClearMenuResult (int itemId);

    /** The status line for the processor's current state. */
    juce::String buildStatusText() const;

    /** The region of the header that holds the status line, clipped to the panel. */
    juce::Rectangle<int> getStatusArea() const;

    const juce::String& getStatusText() const noexcept { return statusText; }

    TamberloProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;

    juce::ComboBox presetBox, viewBox;
    PillButton freezeButton { "FREEZE", Palette::violet };
    WaveformDisplay waveform;
    LevelMeters meters;

    Section matchSection { "Sound Match", &parameters, ParamId::matchEnable, Palette::violet };
    Section lastHitSection { "Last Hit", nullptr, {}, Palette::teal };
    MatchDisplay matchDisplay;
    HitInfoPanel hitInfo { parameters };
    PillButton learnHitButton { "LEARN HIT", Palette::violet };
    PillButton learnBleedButton { "LEARN BLEED", Palette::red };
    PillButton clearButton { "CLEAR", Palette::teal };
    PillButton autoFitButton { "AUTO-FIT", Palette::teal };
    PillButton testButton { "TEST", Palette::teal };
    PillButton scBleedButton { "SC BLEED", Palette::orange };
    juce::Slider matchSlider;
    juce::Label matchLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> matchAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> scBleedAttachment;

    Section detectionSection { "Detection", nullptr, {}, Palette::teal };
    Section velocitySection { "Velocity", nullptr, {}, Palette::teal };
    Section midiSection { "MIDI Out", nullptr, {}, Palette::teal };
    Section gateSection { "Gate", &parameters, ParamId::gateEnable, Palette::teal };
    Section compSection { "Compressor", &parameters, ParamId::compEnable, Palette::red };
    Section outputSection { "Output", nullptr, {}, Palette::teal };

    Knob thresholdKnob { parameters, ParamId::threshold, "Threshold", Palette::orange, false };
    Knob sensitivityKnob { parameters, ParamId::sensitivity, "Sensitivity", Palette::teal, false };
    Knob retriggerKnob { parameters, ParamId::retrigger, "Retrigger", Palette::teal, false };
    Knob hpfKnob { parameters, ParamId::hpf, "HPF", Palette::teal, false };
    Knob lpfKnob { parameters, ParamId::lpf, "LPF", Palette::teal, false };
    Knob dynAmountKnob { parameters, ParamId::dynAmount, "Dynamic", Palette::orange, false };
    Knob dynReleaseKnob { parameters, ParamId::dynRelease, "Dyn Rel", Palette::orange, false };
    Knob scMarginKnob { parameters, ParamId::scMargin, "SC Margin", Palette::orange, true };
    PillButton preciseButton { "PRECISE", Palette::teal };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> preciseAttachment;

    VelocityCurveDisplay velocityCurve { parameters };
    Knob inLowKnob { parameters, ParamId::inLow, "In Low", Palette::teal, false };
    Knob inHighKnob { parameters, ParamId::inHigh, "In High", Palette::teal, false };
    Knob velCurveKnob { parameters, ParamId::velCurve, "Curve", Palette::teal, true };
    Knob velMinKnob { parameters, ParamId::velMin, "Vel Min", Palette::teal, false };
    Knob velMaxKnob { parameters, ParamId::velMax, "Vel Max", Palette::teal, false };

    Knob noteKnob { parameters, ParamId::note, "Note", Palette::teal, false };
    Knob channelKnob { parameters, ParamId::channel, "Channel", Palette::teal, false };
    Knob noteLengthKnob { parameters, ParamId::noteLength, "Length", Palette::teal, false };
    Knob midiOffsetKnob { parameters, ParamId::midiOffset, "Offset", Palette::teal, true };
    PillButton thruButton { "THRU", Palette::teal };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> thruAttachment;

    Knob gateAttackKnob { parameters, ParamId::gateAttack, "Attack", Palette::teal, false };
    Knob gateHoldKnob { parameters, ParamId::gateHold, "Hold", Palette::teal, false };
    Knob gateReleaseKnob { parameters, ParamId::gateRelease, "Release", Palette::teal, false };
    Knob gateRangeKnob { parameters, ParamId::gateRange, "Range", Palette::teal, false };

    Knob compThresholdKnob { parameters, ParamId::compThreshold, "Threshold", Palette::red, false };
    Knob compRatioKnob { parameters, ParamId::compRatio, "Ratio", Palette::red, false };
    Knob compKneeKnob { parameters, ParamId::compKnee, "Knee", Palette::red, false };
    Knob compAttackKnob { parameters, ParamId::compAttack, "Attack", Palette::red, false };
    Knob compReleaseKnob { parameters, ParamId::compRelease, "Release", Palette::red, false };
    Knob compMakeupKnob { parameters, ParamId::compMakeup, "Makeup", Palette::red, false };

    juce::ComboBox outputModeBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> outputModeAttachment;
    Knob mixKnob { parameters, ParamId::mix, "Mix", Palette::teal, false };
    Knob outputGainKnob { parameters, ParamId::outputGain, "Gain", Palette::teal, true };

private:
    void drainDisplayFrames();
    void drainHitEvents();
    void updateLearnButtons();
    void updateStatusLine();
    void followCurrentProgram();

    void paintBackground (juce::Graphics&) const;

    int blinkPhase = 0;
    juce::String statusText;

    /** Keeps g off what the sections cover with opaque paint. */
    void excludeSections (juce::Graphics&) const;

    // The window's metal, logo and titles, under every display that repaints: drawn once per scale in the
    // process, then copied. Where the sections cover it, it is neither drawn nor copied.
    CachedLayer background { [this] (juce::Graphics& g, juce::Rectangle<float>) { paintBackground (g); },
                             CachedLayer::Coverage::opaque, "MainPanel background" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainPanel)
};

} // namespace tamberlo
