#pragma once

#include "KnobSections.h"
#include "LastHitSection.h"
#include "LevelMeters.h"
#include "Palette.h"
#include "PillButton.h"
#include "SoundMatchSection.h"
#include "WaveformDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamberlo
{

class EditorLink;
class TamberloProcessor;

/** The editor's whole content on a fixed 1280 x 640 canvas (the editor scales it): header, presets, the
    waveform, meters, Sound Match and Last Hit sections and the six knob sections, each control bound to
    its parameter or command. refresh() is the only path from the audio thread to the screen. */
class MainPanel : public juce::Component
{
public:
    static constexpr int canvasWidth = 1280, canvasHeight = 640;
    static constexpr int headerHeight = 46;

    explicit MainPanel (TamberloProcessor& processor);
    ~MainPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Once per editor tick: drains both queues into the displays, blinks the learn buttons, rebuilds the
        status line and follows the host's program changes. */
    void refresh();

    /** The status line for the processor's current state. */
    juce::String buildStatusText() const;

    /** The region of the header that holds the status line, clipped to the panel. */
    juce::Rectangle<int> getStatusArea() const;

    const juce::String& getStatusText() const noexcept { return statusText; }

    TamberloProcessor& processor;
    EditorLink& link;
    juce::AudioProcessorValueTreeState& parameters;

    juce::ComboBox presetBox, viewBox;
    PillButton freezeButton { "FREEZE", Palette::violet };
    WaveformDisplay waveform;
    LevelMeters meters;

    SoundMatchSection matchSection { parameters, link };
    LastHitSection lastHitSection { parameters, link };
    DetectionSection detectionSection { parameters };
    VelocitySection velocitySection { parameters };
    MidiSection midiSection { parameters };
    GateSection gateSection { parameters };
    CompressorSection compSection { parameters };
    OutputSection outputSection { parameters };

private:
    void drainDisplayFrames();
    void drainHitEvents();
    void updateStatusLine();
    void followCurrentProgram();

    void paintBackground (juce::Graphics&) const;

    juce::String statusText;

    /** What the sections cover with opaque paint. */
    juce::RectangleList<int> getSectionsOpaqueArea() const;
    /** Keeps g off what the sections cover with opaque paint. */
    void excludeSections (juce::Graphics&) const;

    // The window's metal, logo and titles, under every display that repaints: drawn once per scale in the
    // process, then copied. Where the sections cover it, it is neither drawn nor copied.
    CachedLayer background { [this] (juce::Graphics& g, juce::Rectangle<float>) { paintBackground (g); },
                             CachedLayer::Coverage::opaque, "MainPanel background" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainPanel)
};

} // namespace tamberlo
