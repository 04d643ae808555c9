#pragma once

#include "MainPanel.h"
#include "TamberloLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tamberlo
{

class TamberloProcessor;

/** The plug-in window: installs the look and feel, scales the fixed 1280 x 640 panel to the window size,
    shows tooltips and drives the panel's refresh every 16 ms. */
class TamberloEditor : public juce::AudioProcessorEditor,
                       private juce::Timer
{
public:
    static constexpr int refreshIntervalMs = 16;
    static constexpr int tooltipDelayMs = 600;
    static constexpr int minimumWidth = 768, minimumHeight = 384, maximumWidth = 2560, maximumHeight = 1280;

    explicit TamberloEditor (TamberloProcessor& processorToUse);
    ~TamberloEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    MainPanel& getMainPanel() noexcept { return mainPanel; }

private:
    void timerCallback() override;

    // Declared first so it outlives every component that draws with it.
    TamberloLookAndFeel lookAndFeel;
    MainPanel mainPanel;
    juce::TooltipWindow tooltipWindow { this, tooltipDelayMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TamberloEditor)
};

} // namespace tamberlo
